# IR timing, hex codes and the maker's generated IR codes (shared run-time).
target_sources(zdm_rtl_4_2 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IRTiming.cpp ${CMAKE_CURRENT_LIST_DIR}/IRTiming.h
  ${CMAKE_CURRENT_LIST_DIR}/IRHexCode.cpp ${CMAKE_CURRENT_LIST_DIR}/IRHexCode.h
  ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodes.cpp ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodes.h
)
