# A Debian package: banksift_<version>_<arch>.deb, its dependencies read off the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME banksift)
set(CPACK_PACKAGE_VENDOR "The BankSift developers")
set(CPACK_PACKAGE_CONTACT "The BankSift developers <developers@banksift.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the unused banks of a code/data log")
# The summary is the synopsis; the description goes on from it without repeating it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A code/data log (.cdl) holds one flag byte for each byte of a logged\n\
program; zero means that no access was recorded. BankSift reads such a\n\
log and reports which 4096-byte banks of the program count as unused,\n\
and which are used, in a small Qt window with a map of the banks and the\n\
runs of unused ones.\n\
.\n\
banksift-cli prints the same reports for notes and build scripts, combines\n\
the logs of several play sessions, and checks that patched bytes were never\n\
read.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
