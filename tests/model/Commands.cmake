tavex_add_gtest(commands_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CommandTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/ButtonClassGroupsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ButtonClassesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandValuesTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CommandObjectsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FindButtonClassTests.cpp
  LIBS zdm_rtl_4_2)
target_compile_definitions(commands_tests PRIVATE TAVEX_COMMANDS_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
