tavex_add_gtest(commands_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ButtonClassGroupsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonClassesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandValuesTests.cpp
  LIBS tavex_commands)
