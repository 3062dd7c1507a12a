tavex_add_gtest(ircodes_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IRTimingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IRHexCodeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodesTests.cpp
  LIBS zdm_rtl_4_2)

tavex_add_gtest(irlib_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IRStreamTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IRDatabaseTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IRLibraryLoadTests.cpp
  LIBS zdm_rtl_4_2)
target_compile_definitions(irlib_tests PRIVATE TAVEX_IRLIB_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
