# Cross-builds for 64-bit Windows with Debian's mingw-w64 (POSIX threads) and runs the results
# under wine, so CTest and gtest_discover_tests start each .exe through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTarget x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTarget}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTarget}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTarget}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTarget})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The runtime goes into each .exe, so nothing has to be copied next to it for wine to start it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(BANKSIFT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(BANKSIFT_WINE)
    # A prefix of the build's own, made on the first start; quiet, and with no prompt to install
    # Mono or Gecko, so that nothing waits for a user or a display. Wine stores names on the host
    # in the host's character set, which holds no accented letter in the C locale: UTF-8 it is.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix
        WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= LC_CTYPE=C.UTF-8 ${BANKSIFT_WINE})
endif()
