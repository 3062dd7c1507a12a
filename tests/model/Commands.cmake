tavex_add_gtest(commands_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ButtonClassGroupsTests.cpp
  LIBS tavex_commands)
