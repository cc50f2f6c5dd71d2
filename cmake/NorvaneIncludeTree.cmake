# The library's headers as programs include them, "norvane/core/progress.h",
# while they stay in the source layout (src/core/progress.h): a forwarding
# header for each under the build's include/norvane/, beside version.h.
# Installed, the headers themselves go to include/norvane/.
set(norvane_header_folders platform core hash cipher managers app)
set(norvane_header_globs)
foreach(folder ${norvane_header_folders})
  list(APPEND norvane_header_globs ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
endforeach()
file(GLOB_RECURSE norvane_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src ${norvane_header_globs})
set(norvane_forward_root ${PROJECT_BINARY_DIR}/include/norvane)
foreach(header ${norvane_headers})
  get_filename_component(folder ${norvane_forward_root}/${header} DIRECTORY)
  file(RELATIVE_PATH target ${folder} ${PROJECT_SOURCE_DIR}/src/${header})
  file(CONFIGURE OUTPUT ${norvane_forward_root}/${header}
       CONTENT "// Written by CMake: src/${header} as norvane/${header}.\n#include \"${target}\"\n")
endforeach()
# A header removed from src/ loses its forwarder too.
foreach(folder ${norvane_header_folders})
  file(GLOB_RECURSE forwarders RELATIVE ${norvane_forward_root} ${norvane_forward_root}/${folder}/*.h)
  foreach(forwarder ${forwarders})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${forwarder})
      file(REMOVE ${norvane_forward_root}/${forwarder})
    endif()
  endforeach()
endforeach()
