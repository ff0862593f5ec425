# A zip for Windows, BankSift-<version>-win64.zip: BankSift.exe and banksift-cli.exe beside the Qt
# DLLs and plugins they load, the compiler's runtime DLLs, BankSift's and Qt's licence texts and a
# short README.txt.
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
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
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
