# Checks that a room of plain C++ cannot use Qt: the probe is compiled with exactly the command
# line the build gives the room's own files (from the compilation database), once as it is, which
# must succeed, and once including a Qt header, which must fail on that header.
#   cmake -DCOMMANDS=<compile_commands.json> -DROOM=<the room's folder> -DPROBE=<probe.cpp> -P qtfence.cmake
file(READ "${COMMANDS}" database)
string(JSON entries LENGTH "${database}")
math(EXPR last "${entries} - 1")
set(command "")
foreach(i RANGE ${last})
  string(JSON file GET "${database}" ${i} file)
  string(FIND "${file}" "${ROOM}/" at)
  if(at EQUAL 0)
    string(JSON command GET "${database}" ${i} command)
    string(JSON directory GET "${database}" ${i} directory)
    break()
  endif()
endforeach()
if(command STREQUAL "")
  message(FATAL_ERROR "no file of ${ROOM} in ${COMMANDS}")
endif()

# The room's compiler and flags, without its source, object and dependency file.
separate_arguments(words UNIX_COMMAND "${command}")
set(flags "")
set(skip FALSE)
foreach(word IN LISTS words)
  if(skip)
    set(skip FALSE)
  elseif(word MATCHES "^-(o|c|MT|MF|MQ)$")
    set(skip TRUE)
  elseif(NOT word MATCHES "^-M(M)?D$")
    list(APPEND flags "${word}")
  endif()
endforeach()

execute_process(COMMAND ${flags} -fsyntax-only "${PROBE}" WORKING_DIRECTORY "${directory}"
                RESULT_VARIABLE plain ERROR_VARIABLE plainErrors)
if(NOT plain EQUAL 0)
  message(FATAL_ERROR "the probe does not build as a file of ${ROOM}:\n${plainErrors}")
endif()
execute_process(COMMAND ${flags} -DTREMALUX_PROBE_QT -fsyntax-only "${PROBE}" WORKING_DIRECTORY "${directory}"
                RESULT_VARIABLE withQt ERROR_VARIABLE withQtErrors)
if(withQt EQUAL 0)
  message(FATAL_ERROR "a file of ${ROOM} can include Qt")
endif()
if(NOT withQtErrors MATCHES "QtCore/QObject")
  message(FATAL_ERROR "the probe failed for another reason than the Qt header:\n${withQtErrors}")
endif()
message(STATUS "${ROOM}: builds without Qt, does not see Qt's headers")
