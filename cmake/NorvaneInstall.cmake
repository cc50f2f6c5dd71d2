# What installs where, in three components: gui (the desktop program), cli
# (the command-line tool, which links no Qt) and dev (the library for developers).
include(CMakePackageConfigHelpers)

# The Debian package of each component; its documentation folder bears the name.
set(NORVANE_PACKAGE_gui norvane)
set(NORVANE_PACKAGE_cli norvane-cli)
set(NORVANE_PACKAGE_dev libnorvane-dev)

install(TARGETS norvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(TARGET norvane)
  install(TARGETS norvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  set(NORVANE_COMPONENTS gui cli dev)
else()
  set(NORVANE_COMPONENTS cli dev)
endif()

# The library: the archive, the headers in the source layout (every header of
# the framework and the application session), the version header, a CMake
# package giving Norvane::norvane and a pkg-config file. The desktop program's
# application layer (norvane_app: its controller and user-interface seam) and
# its front ends are the program's own and are not installed.
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Norvane)
install(TARGETS libnorvane EXPORT NorvaneTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY src/platform src/core src/hash src/cipher src/managers src/app
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvane COMPONENT dev
        FILES_MATCHING PATTERN "*.h"
        REGEX "/app/desktop$" EXCLUDE     # the desktop program's application layer is not the library's
        REGEX "/app/magic$" EXCLUDE       # nor how the recogniser reaches libmagic
        REGEX "/platform/(posix|windows)$" EXCLUDE)  # each platform's own helpers stay inside
install(FILES ${PROJECT_BINARY_DIR}/include/norvane/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvane COMPONENT dev)
install(EXPORT NorvaneTargets NAMESPACE Norvane:: DESTINATION ${config_dir} COMPONENT dev)
configure_package_config_file(cmake/NorvaneConfig.cmake.in ${PROJECT_BINARY_DIR}/NorvaneConfig.cmake
                              INSTALL_DESTINATION ${config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NorvaneConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/NorvaneConfig.cmake ${PROJECT_BINARY_DIR}/NorvaneConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT dev)
# pkg-config finds the prefix from the file's own place, so the tree can move.
file(RELATIVE_PATH NORVANE_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" NORVANE_PC_PREFIX ${NORVANE_PC_PREFIX})
configure_file(cmake/norvane.pc.in ${PROJECT_BINARY_DIR}/norvane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/norvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# README, licence and changelog, with the desktop program when there is one.
if(NORVANE_INSTALL_DOCS)
  list(GET NORVANE_COMPONENTS 0 docs_component)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT ${docs_component})
endif()
