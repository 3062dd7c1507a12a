tavex_add_gtest(ircodes_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/IRTimingTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IRHexCodeTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodesTests.cpp
  LIBS tavex_ircodes)
