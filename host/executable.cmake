# The `kelvra` executable, written to the top of the build tree.
include("${CMAKE_SOURCE_DIR}/packaging/cmake/window_icons.cmake")

# kelvra_host_executable(<name> <embedded-assets-target>): the host serving that asset table.
function(kelvra_host_executable name assets)
  add_executable(${name} "${KELVRA_HOST_SRC}/main.cpp")
  target_link_libraries(${name} PRIVATE kelvra_app kelvra_channel kelvra_sql kelvra_platform_gtk ${assets}
                        kelvra_window_icons)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  # The host runs it, from beside itself, to ask which GL driver a render node has, and hands
  # the null EGL vendor to itself and its web processes where there is no GPU.
  add_dependencies(${name} kelvra_gl_driver libEGL_kelvra_null)
endfunction()

include(GNUInstallDirs)
kelvra_host_executable(kelvra kelvra_embedded_assets)
install(TARGETS kelvra RUNTIME DESTINATION bin)
install(TARGETS kelvra_gl_driver RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/kelvra")
install(TARGETS libEGL_kelvra_null LIBRARY DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/kelvra")
include("${CMAKE_SOURCE_DIR}/packaging/cmake/install.cmake")

# A stand-in render node: hosts built to look there take this machine for one with a GPU.
set(stand_in_dri "${CMAKE_BINARY_DIR}/bench-dri")
# kelvra_webkit_choice_executable(<name> <assets>): that host, told that this machine has a GPU
# whose driver is not to be asked, so that WebKit makes its own rendering choice here:
# accelerated compositing, through Mesa's software rasteriser when there is no GPU.
function(kelvra_webkit_choice_executable name assets)
  file(MAKE_DIRECTORY "${stand_in_dri}")
  file(TOUCH "${stand_in_dri}/renderD128")
  kelvra_host_executable(${name} ${assets})
  target_compile_definitions(${name} PRIVATE KELVRA_RENDER_NODE_DIR="${stand_in_dri}"
                                             KELVRA_KEEP_WEBKIT_CHOICE)
endfunction()

# For the end-to-end tests of rendering (never installed): the app handed a null EGL vendor that
# refuses to initialise, for the way back to the machine's GL; the app on a stand-in GPU, which
# keeps WebKit's own choice (the benchmarks measure it too).
if(KELVRA_BUILD_TESTS)
  kelvra_host_executable(kelvra_null_gl_fails kelvra_embedded_assets)
  target_compile_definitions(kelvra_null_gl_fails PRIVATE
                             KELVRA_NULL_GL_DRIVER="libEGL_kelvra_null_fails.so")
  add_dependencies(kelvra_null_gl_fails libEGL_kelvra_null_fails)
endif()
if(KELVRA_BUILD_TESTS OR KELVRA_BUILD_BENCH)
  kelvra_webkit_choice_executable(kelvra_webkit_choice kelvra_embedded_assets)
endif()

# Benchmark floors: the same host serving other pages. Two are static (bench/floors: a one-line
# page, and the timer's ring alone in the app's font); two are built by bench/startup/floor from
# the app's own page into KELVRA_BENCH_FLOOR_DIR/<floor> (React alone, React with the router).
set(KELVRA_BENCH_FLOOR_DIR "" CACHE PATH "Built floor pages of the start-up benchmark")
if(KELVRA_BUILD_BENCH)
  set(static_floors "${CMAKE_BINARY_DIR}/bench-floors")
  file(COPY "${CMAKE_SOURCE_DIR}/bench/floors/bare" "${CMAKE_SOURCE_DIR}/bench/floors/ring"
       DESTINATION "${static_floors}")
  file(COPY "${CMAKE_SOURCE_DIR}/ui/src/assets/fonts/sono-variable.ttf" DESTINATION "${static_floors}/ring")
  set(floor_dirs "bare=${static_floors}/bare" "ring=${static_floors}/ring")
  if(KELVRA_BENCH_FLOOR_DIR)
    list(APPEND floor_dirs "react=${KELVRA_BENCH_FLOOR_DIR}/react" "router=${KELVRA_BENCH_FLOOR_DIR}/router")
  endif()
  foreach(entry IN LISTS floor_dirs)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 floor)
    list(GET pair 1 dir)
    kelvra_embed_assets(kelvra_floor_${floor}_assets "${dir}")
    kelvra_host_executable(kelvra_floor_${floor} kelvra_floor_${floor}_assets)
  endforeach()

  # Today's floor: the one-line page with the machine's own GL loaded as before, where the app
  # and the other floors hand out the null vendor.
  kelvra_host_executable(kelvra_floor_bare_machine_gl kelvra_floor_bare_assets)
  target_compile_definitions(kelvra_floor_bare_machine_gl PRIVATE KELVRA_MACHINE_GL_ONLY)

  # The same hosts on the stand-in GPU, as the app's kelvra_webkit_choice: they measure the pages'
  # cost on WebKit's own rendering path.
  foreach(entry IN LISTS floor_dirs)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 floor)
    kelvra_webkit_choice_executable(kelvra_floor_${floor}_webkit_choice kelvra_floor_${floor}_assets)
  endforeach()
  # The app as a virtual machine runs it whose GPU has no 3D: a render node, and Mesa's software
  # rasteriser behind it, which the host finds by asking the render node's GL driver.
  kelvra_host_executable(kelvra_software_gpu kelvra_embedded_assets)
  target_compile_definitions(kelvra_software_gpu PRIVATE KELVRA_RENDER_NODE_DIR="${stand_in_dri}")
endif()
