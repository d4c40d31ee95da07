# The core's libraries in a Windows build, from the prefix the dependency build installed
# (windows/dependencies): Brotli's static libraries under the target name the modules link on
# Linux; SQLite, GoogleTest and nlohmann-json through their usual find modules.
find_library(KELVRA_BROTLIENC brotlienc-static REQUIRED)
find_library(KELVRA_BROTLIDEC brotlidec-static REQUIRED)
find_library(KELVRA_BROTLICOMMON brotlicommon-static REQUIRED)
find_path(KELVRA_BROTLI_INCLUDE brotli/decode.h REQUIRED)
add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
target_include_directories(PkgConfig::BROTLI INTERFACE "${KELVRA_BROTLI_INCLUDE}")
target_link_libraries(PkgConfig::BROTLI INTERFACE "${KELVRA_BROTLIENC}" "${KELVRA_BROTLIDEC}"
                      "${KELVRA_BROTLICOMMON}")

# The packer (at build time) and the tests run under wine, in a prefix of this build's own.
set(KELVRA_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "The wine prefix the build's programs run in")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/windows/wine-run.sh;${KELVRA_WINEPREFIX}")
