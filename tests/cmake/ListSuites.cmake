# Run after a test executable is linked: lists its GoogleTest suites (those
# with at least one enabled case), one per line, into SUITES_FILE.
#   cmake -DTEST_EXECUTABLE=... -DSUITES_FILE=... -P ListSuites.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)
# The leaks the test run leaves out are left out here too: an ordinary user's
# first font lookup fills a font cache of its own, which the leak check sees.
get_filename_component(_tavex_supp "${CMAKE_CURRENT_LIST_DIR}/../lsan.supp" ABSOLUTE)
# The path quoted: a space or a colon in it would end the value there.
if(_tavex_supp MATCHES "\"")
  set(ENV{LSAN_OPTIONS} "suppressions='${_tavex_supp}':print_suppressions=0")
else()
  set(ENV{LSAN_OPTIONS} "suppressions=\"${_tavex_supp}\":print_suppressions=0")
endif()
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  file(REMOVE "${SUITES_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${rc}):\n${out}\n${err}")
endif()
string(REPLACE ";" "\\;" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    # A suite line: "Suite." or "Prefix/Suite.  # TypeParam = ..."
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "(^|/)DISABLED_")
      set(suite "")
    endif()
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
      set(suite "")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
list(JOIN suites "\n" text)
file(WRITE "${SUITES_FILE}.tmp" "${text}\n")
file(RENAME "${SUITES_FILE}.tmp" "${SUITES_FILE}")
