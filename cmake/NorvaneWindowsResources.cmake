# norvane_windows_resources(TARGET DESCRIPTION [DESKTOP]): what Explorer and the system
# read from a Windows program, compiled with windres into TARGET: an
# application manifest (long names, the versions of Windows it was made for,
# no elevation), a version resource with the project's version and
# DESCRIPTION, and the application icon, rendered at build time from its SVG
# with rsvg-convert and packed with icotool (without either, the program goes
# without an icon). One call for each program. A DESKTOP program's manifest
# also asks for the common controls of version 6 (the system's visual styles)
# and for the DPI of each monitor (version 2, then version 1 where that is unknown).
enable_language(RC)
include(NorvaneIcon)
find_program(NORVANE_ICOTOOL icotool)

# The icon's sizes: the small ones for lists and the title bar, 256 for large views.
set(NORVANE_ICON_SIZES 16 24 32 48 64 256)

function(norvane_windows_resources target description)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(NORVANE_RC_PROGRAM ${target})
  set(NORVANE_RC_DESCRIPTION ${description})
  set(NORVANE_RC_MANIFEST ${folder}/${target}.manifest)
  set(NORVANE_RC_ICON_LINE "")
  set(NORVANE_RC_WINDOWS_SETTINGS "")
  set(NORVANE_RC_DEPENDENCY "")
  if("DESKTOP" IN_LIST ARGN)
    string(CONCAT NORVANE_RC_WINDOWS_SETTINGS
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>\n")
    string(CONCAT NORVANE_RC_DEPENDENCY
      "  <dependency>\n"
      "    <dependentAssembly>\n"
      "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"\n"
      "                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
      "    </dependentAssembly>\n"
      "  </dependency>\n")
  endif()
  set(depends ${NORVANE_RC_MANIFEST})
  if(NORVANE_RSVG_CONVERT AND NORVANE_ICOTOOL)
    set(icon ${folder}/${target}.ico)
    set(pictures)
    foreach(size IN LISTS NORVANE_ICON_SIZES)
      norvane_render_icon(${size} ${folder}/icon-${size}.png)
      list(APPEND pictures ${folder}/icon-${size}.png)
    endforeach()
    # The largest picture is kept as PNG inside the icon, as Windows takes it.
    list(POP_BACK pictures largest)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${NORVANE_ICOTOOL} --create --output=${icon} ${pictures} --raw=${largest}
      DEPENDS ${pictures} ${largest}
      COMMENT "Packing the icon of ${target}"
      VERBATIM)
    set(NORVANE_RC_ICON_LINE "1 ICON \"${icon}\"")
    list(APPEND depends ${icon})
  else()
    message(STATUS "${target}.exe goes without an icon: rsvg-convert or icotool is missing")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${NORVANE_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${folder}/${target}.rc @ONLY)
  set_source_files_properties(${folder}/${target}.rc PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
endfunction()
