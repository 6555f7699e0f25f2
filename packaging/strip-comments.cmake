# Run by CPack after the install into its staging folder, before the package is made: takes the
# compiler's ident section (.comment) and the .note section out of the programs, as Debian's own
# packaging tools do. CPack's strip keeps them.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_TREMALUX_OBJCOPY}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot take the comment sections out of ${program}")
  endif()
endforeach()
