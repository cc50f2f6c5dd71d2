# What installs where, in four components: gui (the desktop program), cli
# (the command-line tool, which links no Qt), dev (the library for
# developers) and docs; the Debian packages norvane, norvane-cli and
# libnorvane-dev are the first three.
include(CMakePackageConfigHelpers)

install(TARGETS norvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
if(TARGET norvane)
  install(TARGETS norvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
endif()

# The library: the archive, the headers a developer may use, the version header, a
# CMake package giving Norvane::norvane and a pkg-config file. The desktop
# program's application layer (norvane_app: its controller and user-interface
# seam) and its front ends are the program's own and are not installed.
set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Norvane)
install(TARGETS libnorvane EXPORT NorvaneTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The headers a developer may use (docs/library.md) are what include/norvane/
# holds, installed as they stand: the processing frame and its streams, the
# text formats, the algorithms with their registries and managers, the
# application session with its file commands and key chain over the forms'
# components that both are defined on, and version.h. A header that one of
# them includes is there too (the install check compiles each alone against
# the installed tree). The rest is the programs' own, under src/: the guard
# against encrypting twice and its recogniser, the journals, the messages,
# the windows' layouts, the single-instance slot, the settings folder, and
# the tables and block feeding that only the algorithms' sources include.
install(DIRECTORY include/norvane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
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
