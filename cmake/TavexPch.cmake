# tavex_pch_holder(<name> LIBS ... HEADERS ... [OPTIONS ...]): an object
# library that only makes a precompiled header of HEADERS, built with the
# usage requirements of LIBS and the compile OPTIONS, for other targets to
# reuse (target_precompile_headers(... REUSE_FROM <name>)). A reusing target
# must have the holder's definitions and options; definitions of its own come
# on top.
function(tavex_pch_holder name)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp "// Holder of a precompiled header.\n")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()
