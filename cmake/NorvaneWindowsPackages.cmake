# What a Windows user downloads, built with the programs: the Windows
# Installer package norvane-VERSION-x64.msi (wixl, from msitools; without it
# there is none) and the portable norvane-VERSION-x64.zip of the two programs
# with the README and the licence. The version is the project's.
find_program(NORVANE_WIXL wixl)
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

if(NORVANE_WIXL)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/norvane.wxs.in ${PROJECT_BINARY_DIR}/norvane.wxs.in @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/norvane.wxs INPUT ${PROJECT_BINARY_DIR}/norvane.wxs.in)
  add_custom_command(
    OUTPUT ${package}.msi
    COMMAND ${NORVANE_WIXL} --arch x64 --output ${package}.msi ${PROJECT_BINARY_DIR}/norvane.wxs
    DEPENDS norvane norvane-cli ${PROJECT_BINARY_DIR}/norvane.wxs ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/LICENSE
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Building the Windows Installer package"
    VERBATIM)
  list(APPEND outputs ${package}.msi)
else()
  message(STATUS "No Windows Installer package: wixl (msitools) is missing")
endif()
add_custom_target(norvane_windows_packages ALL DEPENDS ${outputs})
