# Checks that a room of plain C++ cannot use Qt: for every file of the room, the probe is compiled
# with exactly the command line the build gives that file (from the compilation database), once
# as it is, which must succeed, and once including a Qt header, which must fail on that header.
# Files that share a command line (most of a library's) are probed once.
#   cmake -DCOMMANDS=<compile_commands.json> -DROOM=<the room's folder> -DPROBE=<probe.cpp> -P qtfence.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/roomfiles.cmake)
file(READ "${COMMANDS}" database)
room_entries("${database}" "${ROOM}" roomEntries)
set(probed "")
foreach(i IN LISTS roomEntries)
  string(JSON file GET "${database}" ${i} file)
  string(JSON command GET "${database}" ${i} command)
  string(JSON directory GET "${database}" ${i} directory)

  # The file's compiler and flags, without its source, object and dependency file.
  separate_arguments(words UNIX_COMMAND "${command}")
  set(flags "")
  set(skip FALSE)
  foreach(word IN LISTS words)
    if(skip)
      set(skip FALSE)
    elseif(word MATCHES "^-(o|c|MT|MF|MQ)$")
      set(skip TRUE)
    elseif(NOT word STREQUAL file AND NOT word MATCHES "^-M(M)?D$")
      list(APPEND flags "${word}")
    endif()
  endforeach()
  string(SHA1 key "${directory} ${flags}")
  if(key IN_LIST probed)
    continue()
  endif()
  list(APPEND probed ${key})

  execute_process(COMMAND ${flags} -fsyntax-only "${PROBE}" WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE plain ERROR_VARIABLE plainErrors)
  if(NOT plain EQUAL 0)
    message(FATAL_ERROR "the probe does not build as ${file} does:\n${plainErrors}")
  endif()
  execute_process(COMMAND ${flags} -DTREMALUX_PROBE_QT -fsyntax-only "${PROBE}" WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE withQt ERROR_VARIABLE withQtErrors)
  if(withQt EQUAL 0)
    message(FATAL_ERROR "${file} can include Qt")
  endif()
  if(NOT withQtErrors MATCHES "QtCore/QObject")
    message(FATAL_ERROR "the probe failed for another reason than the Qt header:\n${withQtErrors}")
  endif()
endforeach()
list(LENGTH roomEntries files)
list(LENGTH probed commands)
message(STATUS "${ROOM}: ${files} files, ${commands} command lines: all build without Qt and do not see its headers")
