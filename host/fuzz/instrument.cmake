# Coverage feedback and sanitizers for every host module, so the fuzzers see inside the code they
# drive. The vptr check is off: JavaScriptCore is built without RTTI and trips it in libstdc++'s
# inline shared_ptr code.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KELVRA_BUILD_FUZZERS needs clang (libFuzzer): configure with CXX=clang++ CC=clang")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr
                    -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
add_link_options(-fsanitize=address,undefined)
