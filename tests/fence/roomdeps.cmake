# Checks that a room sees only the rooms beneath it: every file of the room is compiled with
# include folders of the program's own sources (src/...) among ALLOWED alone, as its library
# links no other room.
#   cmake -DCOMMANDS=<compile_commands.json> -DROOM=<the room's folder> -DSOURCES=<src folder>
#         -DALLOWED=<room;room...> -P roomdeps.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/roomfiles.cmake)
file(READ "${COMMANDS}" database)
room_entries("${database}" "${ROOM}" roomEntries)
foreach(i IN LISTS roomEntries)
  string(JSON file GET "${database}" ${i} file)
  string(JSON command GET "${database}" ${i} command)
  separate_arguments(words UNIX_COMMAND "${command}")
  foreach(word IN LISTS words)
    if(word MATCHES "^-(I|isystem)${SOURCES}/([^/]+)$")
      if(NOT CMAKE_MATCH_2 IN_LIST ALLOWED)
        message(FATAL_ERROR "${file} sees src/${CMAKE_MATCH_2}: the room may use only ${ALLOWED}")
      endif()
    endif()
  endforeach()
endforeach()
list(LENGTH roomEntries files)
message(STATUS "${files} files of ${ROOM} see only ${ALLOWED}")
