# IR streams are command objects: they are part of the command-object library.
target_sources(tavex_commands PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IRStream.cpp ${CMAKE_CURRENT_LIST_DIR}/IRStream.h
)
target_link_libraries(tavex_commands PUBLIC tavex_ircodes)

# The command library: makes, models, the built-in makes and the library file.
add_library(tavex_irlib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IRDatabase.cpp ${CMAKE_CURRENT_LIST_DIR}/IRDatabase.h
)
target_link_libraries(tavex_irlib PUBLIC tavex_commands tavex_model tavex_ircodes tavex_platform Qt6::Gui)
