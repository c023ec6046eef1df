# Windows x86-64 with Debian's mingw-w64 cross compilers. The posix thread
# variant is named explicitly: GoogleTest needs std::mutex, which the win32
# variant lacks. Everything links statically, so the programs need no DLL
# beside them; the Windows-target libraries live in a prefix of their own
# (SORVANE_WINDOWS_PREFIX, from scripts/install-deps-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine; the build itself runs none of them.
find_program(SORVANE_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT SORVANE_WINE)
  find_program(SORVANE_WINE NAMES wine64 wine)
endif()
if(SORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SORVANE_WINE})
endif()

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SORVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(SORVANE_WINDOWS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${SORVANE_WINDOWS_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${SORVANE_WINDOWS_PREFIX}/lib/pkgconfig)
else()
  # No host library may stand in for a Windows one.
  set(ENV{PKG_CONFIG_LIBDIR} "")
endif()
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
