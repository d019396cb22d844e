# Writes OUTPUT, a C++ source that defines the page scripts from the files in
# SOURCE_DIR and includes HEADER, which declares them:
# - SCRIPTS: entries "<name>=<file>", each one string constant;
# - ATOMS: entries "<name>=<entry function>:<file>,<file>,...", each a
#   null-ended array of pieces: atom_prologue.js, the files in order, and
#   atom_epilogue.js with the entry function in place of @ENTRY@. A file that
#   several atoms use is stored once. Each piece ends with a line break.
# A line "// @include <file>" stands for the text of that file, so that a
# script can share a piece of the atoms. Indentation and whole-line comments
# are dropped (line breaks stay, so the meaning does): the scripts travel with
# every call.
set(delimiter "js")

# The text of `file`, ready for a raw string literal, in `out`.
function(read_script file out)
  file(READ "${SOURCE_DIR}/${file}" script)
  string(PREPEND script "\n")
  string(REGEX MATCHALL "\n[ \t]*// @include [^\n]+" includes "${script}")
  foreach(include IN LISTS includes)
    string(REGEX REPLACE ".*// @include " "" included "${include}")
    file(READ "${SOURCE_DIR}/${included}" text)
    string(REPLACE "${include}" "\n${text}" script "${script}")
  endforeach()
  string(REGEX REPLACE "\n[ \t]+" "\n" script "${script}")
  string(REGEX REPLACE "\n//[^\n]*" "" script "${script}")
  string(REGEX REPLACE "\n\n+" "\n" script "${script}")
  string(STRIP "${script}" script)
  string(FIND "${script}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the raw-string delimiter )${delimiter}\"")
  endif()
  set(${out} "${script}" PARENT_SCOPE)
endfunction()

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
  read_script(atom_epilogue.js epilogue)
  set(pieces atom_prologue.js)
  foreach(entry IN LISTS ATOMS)
    string(REGEX REPLACE "^[^:]*:" "" files "${entry}")
    string(REPLACE "," ";" files "${files}")
    list(APPEND pieces ${files})
  endforeach()
  list(REMOVE_DUPLICATES pieces)
  string(APPEND content "\nnamespace {\n")
  foreach(file IN LISTS pieces)
    string(MAKE_C_IDENTIFIER "${file}" id)
    read_script("${file}" script)
    # Each piece ends its last line, so that joined pieces keep apart.
    literal("${script}\n" text)
    string(APPEND content "\nconst char k_${id}[] = ${text};\n")
  endforeach()
  string(APPEND content "\n}  // namespace\n")
  foreach(entry IN LISTS ATOMS)
    string(REGEX MATCH "^[^=]*" name "${entry}")
    string(REGEX REPLACE "^[^=]*=([^:]*):.*" "\\1" entry_function "${entry}")
    string(REGEX REPLACE "^[^:]*:" "" files "${entry}")
    string(REPLACE "," ";" files "${files}")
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
