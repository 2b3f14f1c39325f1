# Fails when a catalogue is out of date with the code (lupdate, run on a copy
# with the options of the update_translations target, would change it) or
# holds an unfinished or empty translation.
#   -DLUPDATE=... -DSOURCES=<list file> -DOPTIONS=<;-list> -DCATALOGUES=<;-list> -DWORK=<folder>
set(failed FALSE)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(catalogue ${CATALOGUES})
  get_filename_component(name "${catalogue}" NAME)
  set(copy "${WORK}/${name}")
  file(COPY_FILE "${catalogue}" "${copy}")
  execute_process(COMMAND "${LUPDATE}" ${OPTIONS} "@${SOURCES}" -ts "${copy}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "lupdate failed on ${name}:\n${output}")
    set(failed TRUE)
    continue()
  endif()
  file(READ "${catalogue}" before)
  file(READ "${copy}" after)
  if(NOT before STREQUAL after)
    execute_process(COMMAND diff -u "${catalogue}" "${copy}" OUTPUT_VARIABLE difference)
    message(SEND_ERROR "${name} is out of date with the code; bring it up to date with\n"
                       "    cmake --build build --target update_translations\n"
                       "and translate what is new:\n${difference}")
    set(failed TRUE)
  endif()
  string(REGEX MATCHALL "type=\"(unfinished|vanished|obsolete)\"" unfinished "${before}")
  string(REGEX MATCHALL "<translation[^>]*></translation>|<translation[^>]*/>" empty "${before}")
  list(LENGTH unfinished unfinishedCount)
  list(LENGTH empty emptyCount)
  if(unfinishedCount GREATER 0 OR emptyCount GREATER 0)
    message(SEND_ERROR "${name}: ${unfinishedCount} unfinished and ${emptyCount} empty "
                       "translations; finish them in Qt Linguist (linguist6 ${catalogue})")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "translation catalogues need work")
endif()
message(STATUS "catalogues complete and up to date: ${CATALOGUES}")
