# A Debian package: banksift_<version>_<arch>.deb, its dependencies read off the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME banksift)
set(CPACK_PACKAGE_VENDOR "The BankSift developers")
set(CPACK_PACKAGE_CONTACT "The BankSift developers <developers@banksift.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list the unused banks of a code/data log")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "list the unused banks of a code/data log\n\
A code/data log (.cdl) holds one flag byte for each byte of a logged\n\
program; zero means that no access was recorded. BankSift reads such a\n\
log and reports which 4096-byte banks of the program count as unused,\n\
and which are used, in a small Qt window.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
