# norvane_render_icon(SIZE OUTPUT): renders the application icon as a PNG of
# SIZE x SIZE pixels at build time, with rsvg-convert (required on Linux; on
# Windows the program goes without a window icon when it is missing).
if(WIN32)
  find_program(NORVANE_RSVG_CONVERT rsvg-convert)
else()
  find_program(NORVANE_RSVG_CONVERT rsvg-convert REQUIRED)
endif()
set(NORVANE_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/icons/${NORVANE_APP_ID}.svg)

function(norvane_render_icon size output)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${NORVANE_RSVG_CONVERT} --width ${size} --height ${size} --format png
            --output ${output} ${NORVANE_ICON_SVG}
    DEPENDS ${NORVANE_ICON_SVG}
    COMMENT "Rendering the ${size} px icon"
    VERBATIM)
endfunction()
