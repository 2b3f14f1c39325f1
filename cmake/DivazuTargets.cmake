# divazu_add_library(NAME [DEPS lib...])
# One static library per source folder: every .cpp/.h/.ui in the folder
# (not in sub-folders) belongs to it, and it links DEPS publicly, so that the
# target_link_libraries lines show what sits on what.
function(divazu_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# divazu_add_tests(LIBS lib... [TSAN test...] [ASAN test...] [XVFB test...]
#                  [TIMEOUT seconds])
# Every tst_*.cpp in the calling folder becomes one Qt Test executable linked
# to LIBS, labelled with the folder's name. Unit tests run on the offscreen
# platform; tests named under XVFB run inside xvfb-run (label xvfb), and those
# among them named tst_*wholeprogram drive the whole program (label e2e). In a
# sanitizer build only the tests listed under that sanitizer are built and
# registered.
function(divazu_add_tests)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;TSAN;ASAN;XVFB" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(_file ${_tests})
    get_filename_component(_name ${_file} NAME_WE)
    set(_labels ${_folder})
    if(_name IN_LIST ARG_TSAN)
      list(APPEND _labels tsan)
    endif()
    if(_name IN_LIST ARG_ASAN)
      list(APPEND _labels asan)
    endif()
    if(DIVAZU_SANITIZE STREQUAL "thread" AND NOT _name IN_LIST ARG_TSAN)
      continue()
    endif()
    if(DIVAZU_SANITIZE STREQUAL "address" AND NOT _name IN_LIST ARG_ASAN)
      continue()
    endif()
    add_executable(${_name} ${_file})
    target_link_libraries(${_name} PRIVATE ${ARG_LIBS} Qt6::Test)
    target_compile_definitions(${_name} PRIVATE
      DIVAZU_BUILD_DIR="${CMAKE_BINARY_DIR}"
      DIVAZU_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    if(_name IN_LIST ARG_XVFB)
      if(_name MATCHES "wholeprogram$")
        list(APPEND _labels e2e)
      else()
        list(APPEND _labels xvfb)
      endif()
      add_test(NAME ${_name}
               COMMAND xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp"
                       $<TARGET_FILE:${_name}>)
    else()
      add_test(NAME ${_name} COMMAND ${_name})
      set_property(TEST ${_name} APPEND PROPERTY ENVIRONMENT QT_QPA_PLATFORM=offscreen)
    endif()
    set_property(TEST ${_name} APPEND PROPERTY ENVIRONMENT
      "DIVAZU_LOG_FILE=${CMAKE_BINARY_DIR}/test-logs/${_name}.log"
      "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp"
      "ASAN_OPTIONS=detect_leaks=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
    # The texts the tests look for are the program's own (Chinese), whatever
    # language the machine that runs them speaks; a test of another language
    # sets its own.
    set_property(TEST ${_name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "LANGUAGE=unset:" "LC_ALL=unset:" "LC_MESSAGES=unset:" "LANG=set:C.UTF-8")
    set_tests_properties(${_name} PROPERTIES LABELS "${_labels}" TIMEOUT ${ARG_TIMEOUT})
    if(DIVAZU_SANITIZE)
      add_dependencies(divazu_sanitized_tests ${_name})
    endif()
  endforeach()
endfunction()
