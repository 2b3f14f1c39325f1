# The catalogues of DIVAZU_TRANSLATIONS: compiled by lrelease into the platform
# library's resources (":/i18n/divazu_<code>.qm"), so the program, its
# companions, the tests and the installed package all find them; brought up
# to date with the code by
#
#     cmake --build build --target update_translations
#
# which scans every source folder of the programs. Catalogues carry no line
# numbers, so they change only when a text does.
# Every folder the top-level CMakeLists.txt adds as part of a program: a new
# subsystem's texts are scanned without a line here.
set(DIVAZU_NOT_TRANSLATED_FOLDERS tests bench fuzz tools)
file(STRINGS ${CMAKE_SOURCE_DIR}/CMakeLists.txt _subdirs REGEX "^[ \t]*add_subdirectory\\(")
set(DIVAZU_TRANSLATION_FOLDERS)
foreach(_line ${_subdirs})
  string(REGEX REPLACE "^[ \t]*add_subdirectory\\(([A-Za-z0-9_]+).*" "\\1" _folder "${_line}")
  if(NOT _folder IN_LIST DIVAZU_NOT_TRANSLATED_FOLDERS)
    list(APPEND DIVAZU_TRANSLATION_FOLDERS ${_folder})
  endif()
endforeach()
set(_globs)
foreach(_folder ${DIVAZU_TRANSLATION_FOLDERS})
  list(APPEND _globs ${CMAKE_SOURCE_DIR}/${_folder}/*.cpp ${CMAKE_SOURCE_DIR}/${_folder}/*.h
       ${CMAKE_SOURCE_DIR}/${_folder}/*.ui)
endforeach()
file(GLOB_RECURSE DIVAZU_TRANSLATED_SOURCES CONFIGURE_DEPENDS ${_globs})
list(SORT DIVAZU_TRANSLATED_SOURCES)
list(TRANSFORM DIVAZU_TRANSLATIONS PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE
     DIVAZU_TRANSLATION_FILES)
set(DIVAZU_LUPDATE_OPTIONS -source-language zh_CN -locations none -no-obsolete -no-ui-lines
                           -silent)

qt_add_lupdate(divazu_platform TS_FILES ${DIVAZU_TRANSLATION_FILES}
               SOURCES ${DIVAZU_TRANSLATED_SOURCES}
               INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}
               OPTIONS ${DIVAZU_LUPDATE_OPTIONS})

# The same scan for the test that finds a catalogue out of date.
string(JOIN "\n" _list ${DIVAZU_TRANSLATED_SOURCES})
file(WRITE ${CMAKE_BINARY_DIR}/translations/sources.lst "${_list}\n")
