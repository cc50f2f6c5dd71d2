# What installs where, in four components: gui (the desktop program), cli
# (the command-line tool, which links no Qt), dev (the library for
# developers) and docs; the Debian packages norvane, norvane-cli and
# libnorvane-dev are the first three.
include(CMakePackageConfigHelpers)

install(TARGETS norvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(TARGET norvane)
  install(TARGETS norvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
endif()

# The library: the archive, the headers a developer may use in the source
# layout (the framework and the application session), the version header, a
# CMake package giving Norvane::norvane and a pkg-config file. The desktop
# program's application layer (norvane_app: its controller and user-interface
# seam) and its front ends are the program's own and are not installed.
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Norvane)
install(TARGETS libnorvane EXPORT NorvaneTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# Headers that only the library's own sources include: tables, the block
# feeding of the hashes, the managers' shared text, the registration of the
# component classes (app/startup.h does it), the cleanup guard.
set(NORVANE_INTERNAL_HEADERS
  cipher/blowfish_tables.h
  hash/block_buffer.h
  hash/snefru_tables.h
  managers/component_classes.h
  managers/manager_text.h
  platform/cleanup.h)
set(internal_excludes)
foreach(header ${NORVANE_INTERNAL_HEADERS})
  string(REPLACE "." "\\." header_regex ${header})
  list(APPEND internal_excludes REGEX "/${header_regex}$" EXCLUDE)
endforeach()
install(DIRECTORY src/platform src/core src/hash src/cipher src/managers src/app
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvane COMPONENT dev
        FILES_MATCHING PATTERN "*.h"
        ${internal_excludes}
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
# pkg-config: the prefix written out, as the system's own .pc files have it,
# so that consumers' command lines name real folders. It is the prefix of the
# installation (configured, or given to cmake --install --prefix), filled in
# when installing; the folders below it follow the configuration.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(NORVANE_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(NORVANE_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(NORVANE_PC_PREFIX "@NORVANE_PC_PREFIX@")  # kept for the install step
configure_file(cmake/norvane.pc.in ${PROJECT_BINARY_DIR}/norvane.pc.in @ONLY)
install(CODE "
  file(READ \"${PROJECT_BINARY_DIR}/norvane.pc.in\" pc)
  string(REPLACE \"@NORVANE_PC_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
  file(WRITE \"${PROJECT_BINARY_DIR}/norvane.pc\" \"\${pc}\")" COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/norvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# README, licence and changelog, in a component of their own: the Debian
# packages, made of the other three, carry their own documents.
if(NORVANE_INSTALL_DOCS)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)
endif()
