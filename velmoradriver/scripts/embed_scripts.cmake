# Writes OUTPUT, a C++ source that defines the page scripts from the files in
# SOURCE_DIR and includes HEADER, which declares them:
# - SCRIPTS: entries "<name>=<file>", each one string constant;
# - ATOMS: entries "<name>=<entry function>:<file>", each a null-ended array
#   of pieces: atom_prologue.js, the pieces the file includes, the file, and
#   atom_epilogue.js with the entry function in place of @ENTRY@. A piece that
#   several atoms use is stored once. Each piece ends with a line break.
# A line "// @include <file>" says that the file needs the text of another
# before it. In a script the line stands for that text; in an atom the
# included file is a piece of its own, placed before. Either way each file
# comes once, after what it includes, and a cycle stops the build.
# Indentation and whole-line comments are dropped (line breaks stay, so the
# meaning does): the scripts travel with every call.
# STATUS_HEADER declares the driver's status codes; each constant of
# status_codes.js must have the value of the code of the same name there.
cmake_policy(SET CMP0057 NEW)
set(delimiter "js")

# The files that `file` includes, in `out`.
function(includes_of file out)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*// @include ")
  list(TRANSFORM lines REPLACE "^[ \t]*// @include ([^ \t]+).*" "\\1")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Appends to the list named `order_var` the files `file` includes, each after
# what it includes, and then `file`, skipping those already there. The list
# named `open_var` holds the files whose includes are being walked, to tell a
# cycle.
function(add_in_include_order file order_var open_var)
  if(file IN_LIST ${order_var})
    return()
  endif()
  if(file IN_LIST ${open_var})
    message(FATAL_ERROR "${file} includes itself through ${${open_var}}")
  endif()
  list(APPEND ${open_var} "${file}")
  includes_of("${file}" included)
  foreach(include IN LISTS included)
    add_in_include_order("${include}" ${order_var} ${open_var})
  endforeach()
  list(APPEND ${order_var} "${file}")
  set(${order_var} "${${order_var}}" PARENT_SCOPE)
endfunction()

# The text of `file` with its includes expanded in place, in `out`; the list
# named `done_var` holds the files whose text the script already has, which
# are left out.
function(expanded_text file done_var out)
  file(READ "${SOURCE_DIR}/${file}" text)
  string(PREPEND text "\n")
  string(REGEX MATCHALL "\n[ \t]*// @include [^\n]+" include_lines "${text}")
  foreach(line IN LISTS include_lines)
    string(REGEX REPLACE ".*// @include ([^ \t]+).*" "\\1" include "${line}")
    set(inserted "")
    if(NOT include IN_LIST ${done_var})
      list(APPEND ${done_var} "${include}")
      expanded_text("${include}" ${done_var} inserted)
    endif()
    string(REPLACE "${line}" "\n${inserted}" text "${text}")
  endforeach()
  set(${done_var} "${${done_var}}" PARENT_SCOPE)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# `text` made compact and ready for a raw string literal, in `out`.
function(compact text file out)
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "\n//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(STRIP "${text}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter )${delimiter}\"")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The script of `file`, includes expanded, in `out`.
function(read_script file out)
  # Only to stop at a cycle, which the expansion would pass over.
  set(order "")
  set(walking "")
  add_in_include_order("${file}" order walking)
  set(in_script "${file}")
  expanded_text("${file}" in_script text)
  compact("${text}" "${file}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The piece `file`, without its includes, in `out`.
function(read_piece file out)
  file(READ "${SOURCE_DIR}/${file}" text)
  compact("\n${text}" "${file}" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Stops the build when a code in status_codes.js differs from STATUS_HEADER.
function(check_status_codes)
  if(NOT EXISTS "${STATUS_HEADER}")
    message(FATAL_ERROR "STATUS_HEADER names no file: \"${STATUS_HEADER}\"")
  endif()
  file(READ "${STATUS_HEADER}" header)
  string(REGEX MATCHALL "\n  k[A-Za-z]+ = [0-9]+" codes "${header}")
  foreach(code IN LISTS codes)
    string(REGEX REPLACE "\n  k([A-Za-z]+) = ([0-9]+)" "\\1" name "${code}")
    string(REGEX REPLACE "\n  k([A-Za-z]+) = ([0-9]+)" "\\2" value "${code}")
    string(TOUPPER "${name}" name)
    set(code_${name} "${value}")
  endforeach()
  file(STRINGS "${SOURCE_DIR}/status_codes.js" constants REGEX "^const ")
  foreach(constant IN LISTS constants)
    if(NOT constant MATCHES "^const ([A-Z_]+) = ([0-9]+);$")
      message(FATAL_ERROR "status_codes.js: \"${constant}\" is not a status code")
    endif()
    set(value "${CMAKE_MATCH_2}")
    string(REPLACE "_" "" name "${CMAKE_MATCH_1}")
    if(NOT DEFINED code_${name})
      message(FATAL_ERROR "status_codes.js: ${CMAKE_MATCH_1} is not a code of ${STATUS_HEADER}")
    endif()
    if(NOT code_${name} EQUAL value)
      message(FATAL_ERROR "status_codes.js: ${CMAKE_MATCH_1} is ${value}, but ${code_${name}} in ${STATUS_HEADER}")
    endif()
  endforeach()
endfunction()

check_status_codes()

function(literal text out)
  set(${out} "R\"${delimiter}(${text})${delimiter}\"" PARENT_SCOPE)
endfunction()

set(content "// Generated from the files in velmoradriver/scripts/; edit those instead.\n\n")
string(APPEND content "#include \"velmoradriver/scripts/${HEADER}\"\n")

foreach(entry IN LISTS SCRIPTS)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
  read_script("${file}" script)
  literal("${script}" text)
  string(APPEND content "\nconst char ${name}[] = ${text};\n")
endforeach()

if(ATOMS)
  read_piece(atom_epilogue.js epilogue)
  set(pieces atom_prologue.js)
  foreach(entry IN LISTS ATOMS)
    string(REGEX REPLACE "^[^:]*:" "" file "${entry}")
    set(walking "")
    add_in_include_order("${file}" pieces walking)
  endforeach()
  string(APPEND content "\nnamespace {\n")
  foreach(file IN LISTS pieces)
    string(MAKE_C_IDENTIFIER "${file}" id)
    read_piece("${file}" piece)
    # Each piece ends its last line, so that joined pieces keep apart.
    literal("${piece}\n" text)
    string(APPEND content "\nconst char k_${id}[] = ${text};\n")
  endforeach()
  string(APPEND content "\n}  // namespace\n")
  foreach(entry IN LISTS ATOMS)
    string(REGEX MATCH "^[^=]*" name "${entry}")
    string(REGEX REPLACE "^[^=]*=([^:]*):.*" "\\1" entry_function "${entry}")
    string(REGEX REPLACE "^[^:]*:" "" file "${entry}")
    set(files "")
    set(walking "")
    add_in_include_order("${file}" files walking)
    string(APPEND content "\nconst char* const ${name}[] = {\n    k_atom_prologue_js,\n")
    foreach(file IN LISTS files)
      string(MAKE_C_IDENTIFIER "${file}" id)
      string(APPEND content "    k_${id},\n")
    endforeach()
    string(REPLACE "@ENTRY@" "${entry_function}" closing "${epilogue}")
    literal("${closing}" text)
    string(APPEND content "    ${text},\n    nullptr,\n};\n")
  endforeach()
endif()

file(WRITE "${OUTPUT}.tmp" "${content}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
