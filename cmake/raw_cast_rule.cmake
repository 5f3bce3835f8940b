# The raw-cast rule: the address a script value carries is followed only inside the files that hold
# the gates, which check what the payload is and that it is still alive. Two forms are read:
#   - any cast of a value's pointer payload (`.ptr`, `->ptr`) to a pointer or a function pointer:
#     scripts make values of kind ptr from numbers, libraries and buffer addresses, and can store
#     them over any variable the runtime reads back, so no such pointer is the runtime's own;
#   - a cast of an object payload (`pObj`) to a value, an iterator or an instance. Casts of `pObj`
#     to the object model's own classes are left to their readers: an object value's `pObj` is only
#     ever an object the runtime made and registered, and its class is `m_objectType`, set when it
#     was made and checked before such a cast.
# Fails naming every other line that casts a payload so.
#
# Usage: cmake -DROOT=<tree> [-DEXPECT=<file>] [-DALLOW=<file>] -P raw_cast_rule.cmake
#   Without EXPECT the tree must be clean. With EXPECT (a text file, one expected line per
#   violation) the run passes only when the tree breaks exactly those lines: the rule's own test
#   runs it over a fixture tree that breaks it in each way.
#
# Read: the runtime's sources (Platform, Files, Game, Linux_Runner), comments left out. A cast is a
# static_cast, reinterpret_cast, const_cast, bit_cast or C-style cast whose operand, on the same
# line, names a payload member. For `.ptr` and `->ptr` every named cast counts but one to a number
# (the address as an integer is not followed); a C-style cast counts when its type ends in `*` or
# is a routine type (a name ending in Fn, Routine, Accessor or Callback), since a parenthesised
# plain name cannot be told from a condition. `pObj` counts for pointers to the types below.
set(QX_CAST_TYPES "RValue|QXRValue|CInstance|QXForInIterator|QXObject_PropertyNameIterator")
#
# The gates: where an object payload may be cast to the types above, because the cast is the check.
set(QX_CAST_GATES
  "Files/Instance/ObjectBase.h       | AsInstance and AsObject: self of calls and its object"
  "Files/Instance/Instance_Commands.cpp | InstanceOrNull: self, other or an object as an instance"
  "Files/Instance/Array.cpp          | Array_ReferencedElement: an element reference while its array holds it"
  "Files/Javascript/JS_Hooks.cpp     | IteratorOf: an iterator value's for-in iterator")
#
# Lines allowed for now, each by its file and its code (spaces as written, semicolons left out). An
# allowance whose line is gone fails too, so that it is removed with its line.
set(QX_CAST_ALLOWED
  # A ptr argument of an external call is handed to the library as its pointer-sized argument;
  # the runtime never follows it (a ptr value is passed to external calls as it is).
  "Files/Support/DLL.cpp | texts[i] = static_cast<const char*>(value.ptr)")
# A run over another tree brings its own allowances in place of these, one row a line of the file
# ALLOW names: the fixture's show that an allowed line passes and that one whose line is gone fails.
if(ALLOW)
  file(STRINGS ${ALLOW} QX_CAST_ALLOWED)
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

set(named "(static_cast|reinterpret_cast|const_cast|bit_cast)[ \t]*<")
set(to "${named}[ \t]*(const[ \t]+)?(${QX_CAST_TYPES})[ \t]*\\*[ \t]*>")
set(cStyle "\\([ \t]*(const[ \t]+)?(${QX_CAST_TYPES})[ \t]*\\*[ \t]*\\)")
# Any cast of a pointer payload: named, or C-style to a pointer or a routine type.
set(anyTo "${named}[^>]*>")
set(anyCStyle "\\([ \t]*(const[ \t]+)?[A-Za-z_][A-Za-z_0-9:]*([ \t]*\\*+|(Fn|Routine|Accessor|Callback))[ \t]*\\)")
# A named cast to a number: the address as an integer, not followed.
set(toNumber "${named}[ \t]*(const[ \t]+)?(std::)?(u?int(8|16|32|64|ptr)_t|size_t|intptr_t|uintptr_t|bool)[ \t]*>")
set(pointerPayload "(\\.|->)ptr([^A-Za-z_0-9]|$)")
set(payload "${pointerPayload}|pObj([^A-Za-z_0-9]|$)")

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/Platform/* ${ROOT}/Files/* ${ROOT}/Game/* ${ROOT}/Linux_Runner/*)
list(FILTER sources INCLUDE REGEX "\\.(h|hpp|cpp|cc|c|inl)$")
list(SORT sources)
set(violations "")
set(used "")
foreach(rel IN LISTS sources)
  # A gate's file casts object payloads it has checked; its pointer payloads are read as anywhere.
  set(isGate FALSE)
  if(rel IN_LIST gates)
    set(isGate TRUE)
  endif()
  file(STRINGS ${ROOT}/${rel} lines ENCODING UTF-8 REGEX "ptr|pObj")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "//.*$" "" code "${line}")
    # Semicolons would split the line where CMake keeps it in a list.
    string(REPLACE ";" "" code "${code}")
    string(STRIP "${code}" code)
    if(NOT code MATCHES "${payload}")
      continue()
    endif()
    # A cast of a pointer payload to anything but a number: each cast on the line in turn.
    set(caught FALSE)
    set(rest "${code}")
    while(NOT caught)
      string(REGEX MATCH "(${anyTo}|${anyCStyle}).*$" cast "${rest}")
      if(NOT cast)
        break()
      endif()
      string(REGEX REPLACE "^(${anyTo}|${anyCStyle})" "" operand "${cast}")
      if(operand MATCHES "^[ \t]*\\(?[ \t]*[^ \t,)]*${pointerPayload}" AND NOT cast MATCHES "^${toNumber}")
        set(caught TRUE)
      endif()
      set(rest "${operand}")
    endwhile()
    # A cast of any payload to one of the types.
    if(NOT caught AND NOT isGate)
      string(REGEX MATCH "(${to}|${cStyle}).*$" cast "${code}")
      if(cast)
        string(REGEX REPLACE "^(${to}|${cStyle})" "" operand "${cast}")
        if(operand MATCHES "${payload}")
          set(caught TRUE)
        endif()
      endif()
    endif()
    if(NOT caught)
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
