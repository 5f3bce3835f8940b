# The raw-cast rule: the address a script value carries (its payload: `.ptr`, `->ptr`, `pObj`) is
# turned into the address of a value (RValue*, QXRValue*), a for-in iterator or an instance
# (CInstance*) only inside the files that hold the gates, which check what the payload is and that
# it is still alive. Fails naming every other line that casts a payload so.
#
# Usage: cmake -DROOT=<tree> [-DEXPECT=<file>] [-DALLOW=<file>] -P raw_cast_rule.cmake
#   Without EXPECT the tree must be clean. With EXPECT (a text file, one expected line per
#   violation) the run passes only when the tree breaks exactly those lines: the rule's own test
#   runs it over a fixture tree that breaks it in each way.
#
# Read: the runtime's sources (Platform, Files, Game, Linux_Runner), comments left out. A cast is a
# static_cast, reinterpret_cast, const_cast, bit_cast or C-style cast to a pointer to one of the
# types below whose operand, on the same line, names a payload member.
set(QX_CAST_TYPES "RValue|QXRValue|CInstance|QXForInIterator|QXObject_PropertyNameIterator")
#
# The gates: where a payload may be cast, because the cast is the check.
set(QX_CAST_GATES
  "Files/Instance/ObjectBase.h       | AsInstance and AsObject: self of calls and its object"
  "Files/Instance/Instance_Commands.cpp | InstanceOrNull: self, other or an object as an instance"
  "Files/Instance/Array.cpp          | Array_ReferencedElement: an element reference while its array holds it"
  "Files/Javascript/JS_Hooks.cpp     | IteratorOf: an iterator value's for-in iterator")
#
# Lines allowed for now, each by its file and its code (spaces as written, semicolons left out). An
# allowance whose line is gone fails too, so that it is removed with its line.
set(QX_CAST_ALLOWED)
# A run may add allowances of its own, one row a line of the file ALLOW names: the fixture's show
# that an allowed line passes and that one whose line is gone fails.
if(ALLOW)
  file(STRINGS ${ALLOW} extraAllowed)
  list(APPEND QX_CAST_ALLOWED ${extraAllowed})
endif()

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

# "file | text" rows into their first field.
function(qx_first_field rows out)
  set(fields "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "[ \t]*\\|.*$" "" field "${row}")
    list(APPEND fields "${field}")
  endforeach()
  set(${out} "${fields}" PARENT_SCOPE)
endfunction()
qx_first_field("${QX_CAST_GATES}" gates)

set(allowedLines "")
foreach(row IN LISTS QX_CAST_ALLOWED)
  string(REGEX REPLACE "^([^ \t|]+)[ \t]*\\|[ \t]*(.*)$" "\\1: \\2" allowed "${row}")
  list(APPEND allowedLines "${allowed}")
endforeach()

set(to "(static_cast|reinterpret_cast|const_cast|bit_cast)[ \t]*<[ \t]*(const[ \t]+)?(${QX_CAST_TYPES})[ \t]*\\*[ \t]*>")
set(cStyle "\\([ \t]*(const[ \t]+)?(${QX_CAST_TYPES})[ \t]*\\*[ \t]*\\)")
set(payload "(\\.|->)ptr([^A-Za-z_0-9]|$)|pObj([^A-Za-z_0-9]|$)")

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/Platform/* ${ROOT}/Files/* ${ROOT}/Game/* ${ROOT}/Linux_Runner/*)
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|cc|c|inl)$")
list(SORT sources)
set(violations "")
set(used "")
foreach(rel IN LISTS sources)
  if(rel IN_LIST gates)
    continue()
  endif()
  file(STRINGS ${ROOT}/${rel} lines ENCODING UTF-8 REGEX "(${QX_CAST_TYPES})[ \t]*\\*")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    # Semicolons would split the line where CMake keeps it in a list.
    string(REPLACE ";" "" code "${code}")
    string(STRIP "${code}" code)
    # The operand: what follows the first cast to one of the types.
    string(REGEX MATCH "(${to}|${cStyle}).*$" cast "${code}")
    if(NOT cast)
      continue()
    endif()
    string(REGEX REPLACE "^(${to}|${cStyle})" "" operand "${cast}")
    if(NOT operand MATCHES "${payload}")
      continue()
    endif()
    set(found "${rel}: ${code}")
    if(found IN_LIST allowedLines)
      list(APPEND used "${found}")
      continue()
    endif()
    list(APPEND violations "${found}: a value's payload is cast outside its gate")
  endforeach()
endforeach()
foreach(allowed IN LISTS allowedLines)
  if(NOT allowed IN_LIST used)
    list(APPEND violations "${allowed}: allowed, but the line is gone: remove its allowance")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/rule_report.cmake)
list(LENGTH QX_CAST_ALLOWED rows)
qx_rule_report("raw-cast rule" "${violations}" "${rows} lines allowed for now")
