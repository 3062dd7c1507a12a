# Install step: writes the desktop entry TAVEX_DESKTOP_ENTRY into
# TAVEX_DESKTOP_DESTINATION (relative to the prefix, or absolute; under
# DESTDIR), its "@PROGRAM@" replaced by the absolute path of the installed
# program TAVEX_DESKTOP_PROGRAM in TAVEX_DESKTOP_BINDIR. The path is known
# only now (`cmake --install --prefix /opt/tavex`), and a menu starts the
# program whether or not the prefix is on PATH.
set(bindir "${TAVEX_DESKTOP_BINDIR}")
if(NOT IS_ABSOLUTE "${bindir}")
  set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
endif()
set(program "${bindir}/${TAVEX_DESKTOP_PROGRAM}")
# The Exec key takes a path with a space or another reserved character in
# double quotes, '"', '`', '$' and '\' escaped there; the entry's own string
# escaping then doubles every backslash.
if(NOT program MATCHES "^[A-Za-z0-9/._+-]+$")
  string(REPLACE "\\" "\\\\" program "${program}")
  string(REPLACE "\"" "\\\"" program "${program}")
  string(REPLACE "`" "\\`" program "${program}")
  string(REPLACE "$" "\\$" program "${program}")
  string(REPLACE "\\" "\\\\" program "\"${program}\"")
endif()
file(READ "${TAVEX_DESKTOP_ENTRY}" entry)
string(REPLACE "@PROGRAM@" "${program}" entry "${entry}")
set(destination "${TAVEX_DESKTOP_DESTINATION}")
if(NOT IS_ABSOLUTE "${destination}")
  set(destination "${CMAKE_INSTALL_PREFIX}/${destination}")
endif()
get_filename_component(name "${TAVEX_DESKTOP_ENTRY}" NAME)
set(target "$ENV{DESTDIR}${destination}/${name}")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}/${name}")
