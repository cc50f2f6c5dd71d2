# The Debian packages, one per install component, built by CPack
# (scripts/package.sh): norvane, norvane-cli and libnorvane-dev.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME norvane)
set(CPACK_PACKAGE_VENDOR "The NORVANE developers")
set(CPACK_PACKAGE_CONTACT "The NORVANE developers <developers@norvane.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackage.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_COMPONENTS_ALL ${NORVANE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A description's first line is the package's synopsis; the rest is wrapped by hand.
set(format_note
"The file format has no header, no salt per file and no integrity check:
every file encrypted under one password is combined with the same key
stream, and a wrong password decrypts to garbage without an error. Do not
rely on it where an attacker may know or choose the content of your files.")

set(CPACK_DEBIAN_GUI_PACKAGE_NAME ${NORVANE_PACKAGE_gui})
set(CPACK_DEBIAN_GUI_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_GUI_DESCRIPTION
"encrypt and decrypt files in place under a password
NORVANE encrypts and decrypts one file at a time, in place, under a
password. A command that is cancelled or fails part-way leaves the file
exactly as it was.

This package holds the desktop program, built with Qt 6.

${format_note}")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME ${NORVANE_PACKAGE_cli})
set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_CLI_DESCRIPTION
"encrypt and decrypt files in place under a password (command line)
NORVANE encrypts and decrypts one file at a time, in place, under a
password. Files written by the command-line tool and by the desktop
program restore each other.

This package holds norvane-cli, which does the file command for scripts,
terminals and machines without a display and offers NORVANE's hashes,
ciphers and text formats. It needs no graphical libraries.

${format_note}")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${NORVANE_PACKAGE_dev})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# The static library's users link libmagic too.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libmagic-dev")
set(CPACK_DEBIAN_DEV_DESCRIPTION
"NORVANE framework for C++20 (static library and headers)
The framework beneath NORVANE: a processing frame that drives algorithms
over buffers, streams, files and texts, six text formats, hashes
(RIPEMD-256, Snefru-256, Sapphire II, MD5), block ciphers (Blowfish,
IDEA) with eight modes, the algorithm registries and managers, and the
application session.

Use it through find_package(Norvane) and the target Norvane::norvane, or
through pkg-config as norvane.")

include(CPack)
