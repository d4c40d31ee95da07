# The `kelvra` executable, written to the top of the build tree.
include("${CMAKE_SOURCE_DIR}/packaging/cmake/window_icons.cmake")

# kelvra_host_executable(<name> <embedded-assets-target>): the host serving that asset table.
function(kelvra_host_executable name assets)
  add_executable(${name} "${KELVRA_HOST_SRC}/main.cpp")
  target_link_libraries(${name} PRIVATE kelvra_app kelvra_channel kelvra_sql kelvra_platform_gtk ${assets}
                        kelvra_window_icons)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()

kelvra_host_executable(kelvra kelvra_embedded_assets)
install(TARGETS kelvra RUNTIME DESTINATION bin)
include("${CMAKE_SOURCE_DIR}/packaging/cmake/install.cmake")

# Start-up benchmark floors: the same host serving pages built by bench/startup/floor (React
# alone, React with the router) from KELVRA_BENCH_FLOOR_DIR/<floor>.
set(KELVRA_BENCH_FLOOR_DIR "" CACHE PATH "Built floor pages of the start-up benchmark")
if(KELVRA_BUILD_BENCH AND KELVRA_BENCH_FLOOR_DIR)
  foreach(floor react router)
    kelvra_embed_assets(kelvra_floor_${floor}_assets "${KELVRA_BENCH_FLOOR_DIR}/${floor}")
    kelvra_host_executable(kelvra_floor_${floor} kelvra_floor_${floor}_assets)
  endforeach()
endif()
