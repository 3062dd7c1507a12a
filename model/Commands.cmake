# Button-class vocabulary, button classes and the command objects (shared run-time).
target_sources(zdm_rtl_4_2 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ButtonClassGroups.cpp ${CMAKE_CURRENT_LIST_DIR}/ButtonClassGroups.h
  ${CMAKE_CURRENT_LIST_DIR}/ButtonClasses.cpp ${CMAKE_CURRENT_LIST_DIR}/ButtonClasses.h
  ${CMAKE_CURRENT_LIST_DIR}/FindButtonClass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandValues.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandValues.h
  ${CMAKE_CURRENT_LIST_DIR}/CommandObjects.cpp ${CMAKE_CURRENT_LIST_DIR}/CommandObjects.h
  ${CMAKE_CURRENT_LIST_DIR}/RS232Commands.cpp ${CMAKE_CURRENT_LIST_DIR}/RS232Commands.h
)
