# The WebView2 SDK (NuGet package Microsoft.Web.WebView2) at a pinned version, restored by the
# installed `dotnet` into the build tree at configure time; nothing of it is kept in the source
# tree. Gives the target kelvra::webview2 (the SDK's headers, with MinGW-w64 glue) and
# KELVRA_WEBVIEW2_LOADER, the x64 loader DLL that ships beside kelvra.exe.
set(KELVRA_WEBVIEW2_VERSION 1.0.2903.40 CACHE STRING "Version of the NuGet package Microsoft.Web.WebView2")
set(KELVRA_WEBVIEW2_DIR "${CMAKE_BINARY_DIR}/_deps/webview2" CACHE PATH "Where the WebView2 SDK is restored")

set(package "${KELVRA_WEBVIEW2_DIR}/packages/microsoft.web.webview2/${KELVRA_WEBVIEW2_VERSION}")
if(NOT EXISTS "${package}/build/native/include/WebView2.h")
  find_program(KELVRA_DOTNET dotnet REQUIRED)
  # A throwaway project whose only use is the package reference; its framework is the SDK's own,
  # so the restore needs no other package.
  file(WRITE "${KELVRA_WEBVIEW2_DIR}/fetch/fetch.csproj" "<Project Sdk=\"Microsoft.NET.Sdk\">
  <PropertyGroup><TargetFramework>net$(BundledNETCoreAppTargetFrameworkVersion)</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include=\"Microsoft.Web.WebView2\" Version=\"${KELVRA_WEBVIEW2_VERSION}\" /></ItemGroup>
</Project>
")
  message(STATUS "Restoring Microsoft.Web.WebView2 ${KELVRA_WEBVIEW2_VERSION} with dotnet")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1
            DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 "NUGET_HTTP_CACHE_PATH=${KELVRA_WEBVIEW2_DIR}/http-cache"
            "${KELVRA_DOTNET}" restore "${KELVRA_WEBVIEW2_DIR}/fetch/fetch.csproj"
            --packages "${KELVRA_WEBVIEW2_DIR}/packages"
    RESULT_VARIABLE restored OUTPUT_VARIABLE restore_log ERROR_VARIABLE restore_log)
  if(NOT restored EQUAL 0 OR NOT EXISTS "${package}/build/native/include/WebView2.h")
    message(FATAL_ERROR "dotnet could not restore Microsoft.Web.WebView2 ${KELVRA_WEBVIEW2_VERSION}:\n${restore_log}")
  endif()
endif()

set(KELVRA_WEBVIEW2_LOADER "${package}/build/native/x64/WebView2Loader.dll")
# The browser version this SDK was built against, as the SDK's own options header gives it
# (that header needs WRL, which MinGW-w64 lacks, so the shell implements the options itself).
file(STRINGS "${package}/build/native/include/WebView2EnvironmentOptions.h" target_line
     REGEX "define CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
string(REGEX MATCH "L\"([0-9.]+)\"" _ "${target_line}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no CORE_WEBVIEW_TARGET_PRODUCT_VERSION in the WebView2 SDK ${KELVRA_WEBVIEW2_VERSION}")
endif()

add_library(kelvra_webview2 INTERFACE)
add_library(kelvra::webview2 ALIAS kelvra_webview2)
# SYSTEM: the SDK's MSVC pragmas are not this project's warnings.
target_include_directories(kelvra_webview2 SYSTEM INTERFACE "${package}/build/native/include"
                                                            "${CMAKE_SOURCE_DIR}/windows/compat")
target_compile_definitions(kelvra_webview2 INTERFACE
  KELVRA_WEBVIEW2_TARGET_VERSION=L"${CMAKE_MATCH_1}")
