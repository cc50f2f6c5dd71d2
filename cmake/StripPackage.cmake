# Run by CPack on the staged files before it packs them, as Debian's own
# tools strip: programs lose their symbols, the static library its debugging
# information, and both the .comment and .note sections.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file ${staged})
  if(file MATCHES "/bin/[^/]+$")
    set(how --strip-unneeded)
  elseif(file MATCHES "\\.a$")
    set(how --strip-debug --enable-deterministic-archives)
  else()
    continue()
  endif()
  execute_process(COMMAND strip ${how} --remove-section=.comment --remove-section=.note ${file}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
