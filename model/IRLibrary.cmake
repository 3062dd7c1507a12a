# IR timing, hex codes and the maker's generated IR codes.
add_library(tavex_ircodes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IRTiming.cpp ${CMAKE_CURRENT_LIST_DIR}/IRTiming.h
  ${CMAKE_CURRENT_LIST_DIR}/IRHexCode.cpp ${CMAKE_CURRENT_LIST_DIR}/IRHexCode.h
  ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodes.cpp ${CMAKE_CURRENT_LIST_DIR}/TavexIRCodes.h
)
target_link_libraries(tavex_ircodes PUBLIC tavex_devlink tavex_platform Qt6::Core Qt6::Gui)
