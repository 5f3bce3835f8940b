# The raw-cast rule: the address a script value carries is followed only inside the files that hold
# the gates, which check what the payload is and that it is still alive. The check
# (Tools/RawCastCheck, raw_cast_check) reads the code as the compiler does, over every translation
# unit of the build's compile database that holds the project's own sources (any folder), and
# follows a payload's bits through casts of every form, integers, local variables, unions, memcpy,
# addresses and the helpers that return them. It fails on:
#   - any member of a value's payload (ptr, v64, pObj, ...) that becomes a value's address
#     (`RValue*`, `QXRValue*`), a for-in iterator or an instance (`CInstance*`), or a place that
#     holds one (`RValue**`, `CInstance*&`), outside the gate files below. Casts of `pObj` to the
#     object model's own classes are left to their readers: an object value's `pObj` is only ever
#     an object the runtime made and registered, and its class is checked before such a cast;
#   - a pointer payload (`ptr`) that becomes any other pointer but `void*`, in any file: scripts
#     make values of kind ptr from numbers, libraries and buffer addresses, and can store them over
#     any variable the runtime reads back, so no such pointer is the runtime's own;
#   - a call through a built-in's routine pointer (a row's, a script reference's, a variable's)
#     outside the call gate's file: every built-in call passes the gate, which pads the arguments,
#     names the row in errors and runs the routine again when a conversion ran script code. The
#     harness folders below call a routine alone on purpose.
#
# Usage: cmake -DTOOL=<raw_cast_check> -DROOT=<tree> -DBUILD=<build folder> -P raw_cast_rule.cmake
#        cmake -DTOOL=<raw_cast_check> -DROOT=<fixture> -DSOURCES=<files> -DINCLUDE=<folders>
#              [-DMARKED=ON] [-DALLOW=<file>] -P raw_cast_rule.cmake
#   The first form checks the tree: it must be clean. The second compiles each source on its own
#   (C++20, the folders on the include path); with MARKED the run passes only when the findings are
#   exactly the lines that end in `// caught`: the rule's own tests hold one form a source.
#   RESOURCE_DIR names clang's own header folder, CLANG the clang that remakes the build's
#   precompiled headers for the check, JOBS how many sources are read at once (the processors the
#   process may use when unset).
#
# The gates: where a payload may become the types above, because the cast is the check.
set(QX_CAST_GATES
  "Files/Instance/ObjectBase.h       | AsInstance and AsObject: self of calls and its object"
  "Files/Instance/Instance_Commands.cpp | InstanceOrNull: self, other or an object as an instance"
  "Files/Instance/Array.cpp          | Array_ReferencedElement: an element reference while its array holds it"
  "Files/Javascript/JS_Hooks.cpp     | IteratorOf: an iterator value's for-in iterator")
#
# The call gate: the one file that calls a built-in's routine pointer.
set(QX_CALL_GATES
  "Files/Code/Function.cpp | Function_CallRoutine: the gate of every built-in call")
# Harnesses: tests and benchmarks that call a routine on its own, as the gate would or to time it.
set(QX_CALL_HARNESSES tests bench)
#
# Lines allowed for now, each by its file and its code (spaces as written, trimmed, semicolons left
# out, as CMake's lists split at them). An allowance
# whose line is gone fails too, so that it is removed with its line.
set(QX_CAST_ALLOWED
  # A ptr argument of an external call is handed to the library as its pointer-sized argument;
  # the runtime never follows it (a ptr value is passed to external calls as it is).
  "Files/Support/DLL.cpp | texts[i] = static_cast<const char*>(value.ptr)"
  # A freed value cell's first word links the cell chain a collection hands back; the chain's end
  # is that word's address. No script value lives in a freed cell.
  "Files/Instance/ObjectBase.cpp | if (!context->cellChain) context->cellChainEnd = reinterpret_cast<RValue**>(cell)")
# A run over another tree brings its own allowances in place of these, one row a line of the file
# ALLOW names.
if(ALLOW)
  file(STRINGS ${ALLOW} QX_CAST_ALLOWED)
endif()

cmake_minimum_required(VERSION 3.25)
if(NOT TOOL OR NOT ROOT OR (NOT BUILD AND NOT SOURCES))
  message(FATAL_ERROR "TOOL, ROOT and BUILD or SOURCES must be set")
endif()

set(args --root ${ROOT})
foreach(row IN LISTS QX_CAST_GATES)
  string(REGEX REPLACE "[ \t]*\\|.*$" "" gate "${row}")
  list(APPEND args --gate ${gate})
endforeach()
foreach(row IN LISTS QX_CALL_GATES)
  string(REGEX REPLACE "[ \t]*\\|.*$" "" gate "${row}")
  list(APPEND args --call-gate ${gate})
endforeach()
foreach(folder IN LISTS QX_CALL_HARNESSES)
  list(APPEND args --harness ${folder})
endforeach()
foreach(row IN LISTS QX_CAST_ALLOWED)
  if(row MATCHES "\\|")
    list(APPEND args --allow "${row}")
  endif()
endforeach()
# The check's own source holds no script value and parses the whole of clang's interface.
list(APPEND args --skip Tools/RawCastCheck/)
if(RESOURCE_DIR)
  list(APPEND args --resource-dir ${RESOURCE_DIR})
endif()
if(CLANG)
  list(APPEND args --clang ${CLANG})
endif()
if(JOBS)
  list(APPEND args --jobs ${JOBS})
endif()
if(MARKED)
  list(APPEND args --marked)
endif()
if(BUILD)
  list(APPEND args --build ${BUILD})
else()
  list(APPEND args ${SOURCES} -- -std=c++20)
  foreach(dir IN LISTS INCLUDE)
    list(APPEND args -I${dir})
  endforeach()
endif()

execute_process(COMMAND ${TOOL} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 AND NOT status EQUAL 1)
  message(FATAL_ERROR "raw-cast rule: the check could not read the sources (${status}):\n${out}${err}")
endif()
string(REPLACE ";" "" out "${out}")
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
set(violations "")
set(summary "")
foreach(line IN LISTS lines)
  if(line MATCHES "^raw_cast_check: ")
    string(REGEX REPLACE "^raw_cast_check: " "" note "${line}")
    list(APPEND summary "${note}")
  else()
    list(APPEND violations "${line}")
  endif()
endforeach()
if(MARKED)
  if(NOT status EQUAL 0)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "raw-cast rule: the findings are not the marked lines:\n  ${text}")
  endif()
  list(JOIN summary "; " summary)
  message(STATUS "raw-cast rule: ${SOURCES}: the marked lines and no others; ${summary}")
  return()
endif()
list(JOIN summary "\n  " summary)
include(${CMAKE_CURRENT_LIST_DIR}/rule_report.cmake)
qx_rule_report("raw-cast rule" "${violations}" "${summary}")
