# A zip for Windows, BankSift-<version>-win64.zip: BankSift.exe and banksift-cli.exe beside the Qt
# DLLs and plugins they load, the compiler's runtime DLLs, every licence and a short README.txt;
# and the installer, BankSift-<version>-setup.exe, with the same files.
set(qtBins ${BANKSIFT_QT_BINS})
set(qtPlugins ${BANKSIFT_QT_PLUGINS})
install(FILES ${qtBins}/Qt6Core.dll ${qtBins}/Qt6Gui.dll ${qtBins}/Qt6Widgets.dll
              ${BANKSIFT_RUNTIME_DLLS} DESTINATION .)
install(FILES ${qtPlugins}/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${qtPlugins}/styles/qwindowsvistastyle.dll DESTINATION styles)

# The Qt build of scripts/lib/qt-windows.sh keeps its source package's licence texts and name.
set(qtLicenses ${BANKSIFT_QT_PREFIX}/licenses)
if(EXISTS ${qtLicenses}/SOURCE-PACKAGE)
    file(STRINGS ${qtLicenses}/SOURCE-PACKAGE BANKSIFT_QT_SOURCE LIMIT_COUNT 1)
    install(DIRECTORY ${qtLicenses}/ DESTINATION licenses/Qt)
else()
    set(BANKSIFT_QT_SOURCE "qt6-base ${Qt6_VERSION}")
endif()
set(BANKSIFT_QT_VERSION ${Qt6_VERSION})

# BankSift's own licence, and the notices of the Debian packages that the compiler's runtime DLLs
# come from (GCC's runtime library exception, mingw-w64's winpthreads), each in a folder named for
# its package.
configure_file(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION .)
set(runtimePackages)
foreach(dll ${BANKSIFT_RUNTIME_DLLS})
    execute_process(COMMAND dpkg-query -S ${dll} OUTPUT_VARIABLE owner RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE ":.*" "" package "${owner}")
    if(failed OR NOT EXISTS /usr/share/doc/${package}/copyright)
        message(FATAL_ERROR "No Debian package owns ${dll}, so its notice cannot be shipped")
    endif()
    list(APPEND runtimePackages ${package})
endforeach()
list(REMOVE_DUPLICATES runtimePackages)
foreach(package ${runtimePackages})
    configure_file(/usr/share/doc/${package}/copyright licenses/${package}/copyright.txt COPYONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licenses/${package}/copyright.txt
            DESTINATION licenses/${package})
endforeach()
list(JOIN runtimePackages ", " BANKSIFT_RUNTIME_PACKAGES)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/README.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt DESTINATION .)

# The DLLs come from elsewhere unstripped; the package carries no debugging information.
install(CODE "
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
    foreach(dll \${dlls})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME BankSift)
set(CPACK_PACKAGE_VENDOR "The BankSift developers")
set(CPACK_PACKAGE_FILE_NAME BankSift-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The installer: the same files, staged by the install rules above and packed by NSIS.
if(BANKSIFT_MAKENSIS)
    set(stage ${CMAKE_BINARY_DIR}/installer/stage)
    set(installer ${CMAKE_BINARY_DIR}/BankSift-${PROJECT_VERSION}-setup.exe)
    # NSIS wants four numbers: 1.00 is 1.0.0.0.
    set(versionQuad ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
    add_custom_target(installer
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
        COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${stage} --strip
        COMMAND ${CMAKE_COMMAND} -DSTAGE=${stage} -DFILES_IN=${CMAKE_BINARY_DIR}/installer/files-in.nsh
                -DFILES_OUT=${CMAKE_BINARY_DIR}/installer/files-out.nsh
                -P ${PROJECT_SOURCE_DIR}/cmake/InstallerFileLists.cmake
        COMMAND ${BANKSIFT_MAKENSIS} -V2 -NOCD
                -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${versionQuad}
                -DFILES_IN=${CMAKE_BINARY_DIR}/installer/files-in.nsh
                -DFILES_OUT=${CMAKE_BINARY_DIR}/installer/files-out.nsh
                -DICON=${CMAKE_BINARY_DIR}/window/banksift.ico -DOUTFILE=${installer}
                ${PROJECT_SOURCE_DIR}/data/windows/installer.nsi
        COMMENT "Making BankSift-${PROJECT_VERSION}-setup.exe"
        VERBATIM)
    add_dependencies(installer banksift)
endif()
