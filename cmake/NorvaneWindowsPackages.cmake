# What a Windows user downloads, built with the programs: the Windows
# Installer package norvane-VERSION-x64.msi (wixl and msibuild, from msitools;
# without them there is none) and the portable norvane-VERSION-x64.zip of the two programs
# with the README and the licence. The version is the project's.
find_program(NORVANE_WIXL wixl)
find_program(NORVANE_MSIBUILD msibuild)
# wixl takes the files' names relative to the build folder, where it runs.
set(NORVANE_MSI_DESKTOP src/$<TARGET_FILE_NAME:norvane>)
set(NORVANE_MSI_CLI src/$<TARGET_FILE_NAME:norvane-cli>)
set(NORVANE_MSI_ICON src/norvane-resources/norvane.ico)
file(RELATIVE_PATH NORVANE_MSI_SOURCE ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set(package ${PROJECT_BINARY_DIR}/norvane-${PROJECT_VERSION}-x64)

# The zip: one folder, norvane-VERSION, with the programs and the texts.
set(portable ${PROJECT_BINARY_DIR}/portable/norvane-${PROJECT_VERSION})
add_custom_command(
  OUTPUT ${package}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${portable}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${portable}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:norvane> $<TARGET_FILE:norvane-cli> ${portable}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${portable}/README.md
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${portable}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/portable
          ${CMAKE_COMMAND} -E tar cf ${package}.zip --format=zip norvane-${PROJECT_VERSION}
  DEPENDS norvane norvane-cli ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  COMMENT "Packing the portable zip"
  VERBATIM)
set(outputs ${package}.zip)

if(NORVANE_WIXL AND NORVANE_MSIBUILD)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/norvane.wxs.in ${PROJECT_BINARY_DIR}/norvane.wxs.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/norvane.wxs INPUT ${PROJECT_BINARY_DIR}/norvane.wxs.in)
  # What wixl cannot write is set in its package afterwards with msibuild:
  # the tables of the UI's pages (packaging/windows/ui, in the text form of
  # Windows Installer's tables), then the queries of norvane-msi.sql, one a
  # line.
  file(GLOB ui_tables ${PROJECT_SOURCE_DIR}/packaging/windows/ui/*.idt)
  set(queries_file ${PROJECT_SOURCE_DIR}/packaging/windows/norvane-msi.sql)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${queries_file} ${ui_tables})
  file(STRINGS ${queries_file} lines)
  set(queries)
  foreach(table IN LISTS ui_tables)
    list(APPEND queries -i ${table})
  endforeach()
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Z]")
      list(APPEND queries -q "${line}")
    endif()
  endforeach()
  # The package of VERSION, written to OUTPUT.
  function(norvane_msi version output)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${NORVANE_WIXL} --arch x64 -D Version=${version} --output ${output}.part ${PROJECT_BINARY_DIR}/norvane.wxs
      COMMAND ${NORVANE_MSIBUILD} ${output}.part ${queries}
      COMMAND ${CMAKE_COMMAND} -E rename ${output}.part ${output}
      DEPENDS norvane norvane-cli ${PROJECT_BINARY_DIR}/norvane.wxs ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/LICENSE ${queries_file} ${ui_tables}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      COMMENT "Building the Windows Installer package of ${version}"
      VERBATIM)
  endfunction()
  norvane_msi(${PROJECT_VERSION} ${package}.msi)
  list(APPEND outputs ${package}.msi)
  # For the installer's check of an upgrade (scripts/windows-installer-check.sh),
  # built only when asked for: the same package one patch version on.
  math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
  set(next_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
  norvane_msi(${next_version} ${PROJECT_BINARY_DIR}/upgrade/norvane-${next_version}-x64.msi)
  add_custom_target(norvane_next_msi DEPENDS ${PROJECT_BINARY_DIR}/upgrade/norvane-${next_version}-x64.msi)
else()
  message(STATUS "No Windows Installer package: wixl or msibuild (msitools) is missing")
endif()
add_custom_target(norvane_windows_packages ALL DEPENDS ${outputs})
