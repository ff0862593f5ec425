# The compiler's runtime DLLs, which every .exe of a mingw-w64 build loads, and the way the tests
# start under wine: a script of the build's own that finds those DLLs and Qt's through WINEPATH.
set(BANKSIFT_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(found "${found}" REALPATH)
    if(NOT EXISTS "${found}")
        message(FATAL_ERROR "The compiler has no ${dll}")
    endif()
    list(APPEND BANKSIFT_RUNTIME_DLLS ${found})
endforeach()

if(BANKSIFT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/run-under-wine.sh)
endif()

# Writes the script once the folders of every DLL are known: at the end of the configuration.
function(banksift_write_wine_runner)
    if(NOT BANKSIFT_WINE)
        return()
    endif()
    set(folders)
    foreach(dll ${BANKSIFT_RUNTIME_DLLS})
        get_filename_component(folder ${dll} DIRECTORY)
        list(APPEND folders "Z:${folder}")
    endforeach()
    if(BANKSIFT_QT_BINS)
        list(APPEND folders "Z:${BANKSIFT_QT_BINS}")
    endif()
    list(REMOVE_DUPLICATES folders)
    list(JOIN folders ";" winePath)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/run-under-wine.sh.in ${CMAKE_BINARY_DIR}/run-under-wine.sh @ONLY)
    file(CHMOD ${CMAKE_BINARY_DIR}/run-under-wine.sh
         PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

# NSIS, which packs the installer (cmake/PackagingWindows.cmake) and the earlier version that its
# test upgrades from.
find_program(BANKSIFT_MAKENSIS makensis)
