# Cross-builds for 64-bit Windows with Debian's mingw-w64 (POSIX threads) and runs the results
# under wine, so CTest and gtest_discover_tests start each .exe through the emulator. The window
# needs a Qt built for Windows: pass its prefix as BANKSIFT_QT_WINDOWS (scripts/lib/qt-windows.sh
# builds one).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTarget x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTarget}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTarget}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTarget}-windres)

# Test compilations see the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BANKSIFT_QT_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/${mingwTarget})
if(BANKSIFT_QT_WINDOWS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${BANKSIFT_QT_WINDOWS})
    # Qt's moc, rcc and uic are the host's own, of the same version.
    set(QT_HOST_PATH /usr)
    file(GLOB hostInfo /usr/lib/*/cmake/Qt6HostInfo)
    if(hostInfo)
        list(GET hostInfo 0 hostInfo)
        get_filename_component(QT_HOST_PATH_CMAKE_DIR ${hostInfo} DIRECTORY)
    endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BANKSIFT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
