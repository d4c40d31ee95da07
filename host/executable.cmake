# The `kelvra` executable, written to the top of the build tree.
include("${CMAKE_SOURCE_DIR}/packaging/cmake/window_icons.cmake")
add_executable(kelvra "${KELVRA_HOST_SRC}/main.cpp")
target_link_libraries(kelvra PRIVATE kelvra_app kelvra_channel kelvra_platform_gtk kelvra_embedded_assets
                                     kelvra_window_icons)
# The host builds and runs (without a database) before the bridge is there.
if(TARGET kelvra_sql)
  target_link_libraries(kelvra PRIVATE kelvra_sql)
  target_compile_definitions(kelvra PRIVATE KELVRA_HAS_SQL_BRIDGE=1)
else()
  target_compile_definitions(kelvra PRIVATE KELVRA_HAS_SQL_BRIDGE=0)
endif()
set_target_properties(kelvra PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
install(TARGETS kelvra RUNTIME DESTINATION bin)
include("${CMAKE_SOURCE_DIR}/packaging/cmake/install.cmake")
