# How CPack describes the Debian package `quorvia` (make package). Its dependencies come
# from the shared libraries the programs link, through dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvia Session Viewer developers")
# The project has no public address: the maintainer is named for what it is, with an address
# that says it is not one (.invalid), and the package carries no Homepage field.
set(CPACK_PACKAGE_CONTACT "Quorvia Session Viewer developers <quorvia@localhost.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "user sessions of dial-up remote access servers over SNMP")
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvia Session Viewer asks remote access servers (Ascend MAX,\n"
    "Livingston and Lucent PortMaster, Patton, VersaNet, Cisco AS5x00) over\n"
    "SNMPv1 which users are connected and shows one row per session.\n"
    "Operators hang users up, mail them, telnet to their units, export and\n"
    "print the lists, and enforce per-user limits on a timer.\n"
    "\n"
    "This package holds the desktop program (quorvia) and its command-line\n"
    "front end (quorvia-cli).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "x-terminal-emulator, telnet")
include(CPack)
