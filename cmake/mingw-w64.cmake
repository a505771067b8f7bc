# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 GCC (the posix-threads flavour, which
# std::thread and std::mutex need) against the Qt and Connector/C that scripts/windows-toolchain
# builds. Programs built here run through Wine, so CTest and try_run can start them.
#
# The prefix of those libraries comes from SQL_WINDOWS_PREFIX (cache variable or environment);
# without it the script is asked where its cache is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)

if(NOT SQL_WINDOWS_PREFIX)
  if(DEFINED ENV{SQL_WINDOWS_PREFIX})
    set(SQL_WINDOWS_PREFIX "$ENV{SQL_WINDOWS_PREFIX}")
  else()
    execute_process(
      COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-toolchain" --print-prefix
      OUTPUT_VARIABLE SQL_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _absent)
    if(_absent)
      message(FATAL_ERROR "No Windows toolchain cache: run scripts/windows-toolchain first")
    endif()
  endif()
  set(SQL_WINDOWS_PREFIX "${SQL_WINDOWS_PREFIX}" CACHE PATH "Prefix of the cross-built Qt and Connector/C")
endif()
# try_compile projects read the toolchain file again without the main project's cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SQL_WINDOWS_PREFIX)

# Headers and libraries come from the MinGW sysroot and the cache only, never from the host;
# programs (moc, rcc, uic, wine) only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} "${SQL_WINDOWS_PREFIX}/qt" "${SQL_WINDOWS_PREFIX}/mariadb"
  "${SQL_WINDOWS_PREFIX}/googletest")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A cross-built Qt takes its code generators from a host Qt of the same version: Debian's.
set(QT_HOST_PATH /usr CACHE PATH "Host Qt with moc, rcc and uic")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake packages of the host Qt")

# pkg-config must describe Windows libraries, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${SQL_WINDOWS_PREFIX}/mariadb/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Programs run through Wine, by a wrapper that puts the DLLs they need on Wine's search path.
find_program(SQL_WINE NAMES wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env "SQL_WINDOWS_PREFIX=${SQL_WINDOWS_PREFIX}"
  "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
