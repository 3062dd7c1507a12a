# IR streams (command objects) and the command library: makes, models, the
# built-in makes and the library file (shared run-time).
target_sources(zdm_rtl_4_2 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IRStream.cpp ${CMAKE_CURRENT_LIST_DIR}/IRStream.h
  ${CMAKE_CURRENT_LIST_DIR}/IRDatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/IRDatabase.h
)
