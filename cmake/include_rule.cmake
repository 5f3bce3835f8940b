# The include rule: what a file may include, checked over a tree. Fails naming every file, what it
# includes and the rule it breaks.
#
# Usage: cmake -DROOT=<tree> [-DEXPECT=<file>] -P include_rule.cmake
#   Without EXPECT the tree must be clean. With EXPECT (a text file, one expected line per
#   violation) the run passes only when the tree breaks exactly those rules: the rule's own test
#   runs it over a fixture tree that includes upward.
#
# 1. Layers. A module is a folder: Platform, Files/<Module>, Linux_Runner. A file may include its
#    own layer and the layers below it; files outside these folders (Game, Tools, tests, bench,
#    fuzz) may include any layer.
#
#      layer        modules
#      platform     Platform
#      base         Files/Base, Files/Support, Files/Platform
#      script core  Files/Code, Files/Instance, Files/Variable, Files/Javascript, Files/Script
#      world        every other module of Files: Object, Event, Sprite, Room, Graphics,
#                   Graphics_API, Vertex, Font, Sound, IO, Buffer, Background, TimeLine, ...
#      run          Files/Run, Files/Function
#      shell        Linux_Runner
#
#    So no module below the run includes Run or Function, Platform includes nothing of Files and
#    Files includes nothing of Linux_Runner. A lower module that needs a higher one reaches it
#    through a hook set it declares itself, which the higher one installs at start-up
#    (docs/DECISIONS.md, "Layers").
#
# 2. Known upward includes inside the lower three layers, each with its reason. Nothing may be
#    added here that reaches the run or the shell; every other upward include fails.
set(QX_LAYER_EXCEPTIONS
  "Files/Base      > Files/IO | the INI file reads and writes through the sandboxed file layer"
  "Files/Support   > Files/IO | CSV, stream and path helpers read and write through the sandboxed file layer"
  "Files/Support   > Files/Code Files/Instance Files/Javascript | containers, JSON and value comparison hold script values"
  "Files/Code      > Files/Object Files/Event Files/Room Files/TimeLine Files/IO Files/Option Files/Buffer | error reports name the running object, event and room, with-iteration walks object types, values are written to buffers, the options chunk's constants"
  "Files/Instance  > Files/Object Files/Sprite Files/Room Files/Event Files/Path Files/Physics Files/Graphics Files/Buffer | an instance is a world object: its object type, sprite mask, room, events, path and physics body, and its saved record"
  "Files/Variable  > Files/Object Files/Sprite Files/Room Files/Event Files/Background Files/Graphics Files/Font Files/IO Files/Buffer | the built-in variable rows read and write the state of the module they expose"
  "Files/Javascript > Files/Object Files/Sprite Files/Sound Files/Room Files/Background Files/TimeLine Files/Shader Files/Font | the global object's resource tables name the assets")
#
# 3. Rules that hold whatever the layers allow.
#    - Files/Sound never includes Files/Code: the audio thread touches no script value.
#    - FreeType headers (ft2build.h, freetype/) only under Files/Font/.
#    - The physics library's headers (box2d/) only under Files/Physics/ and bench/ (whose
#      baselines step the library alone).
#    - SDL and curl/ headers only under Linux_Runner/Host/.
#    - GL/, EGL/, KHR/ and epoxy/ headers only under Files/Graphics_API/, Linux_Runner/, tests/
#      and bench/.

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(QX_LAYER_NAMES platform base "script core" world run shell)

# The module of a tree-relative path, or "" for files outside the layered folders.
function(qx_module rel out)
  if(rel MATCHES "^Platform/")
    set(${out} "Platform" PARENT_SCOPE)
  elseif(rel MATCHES "^(Files/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^Linux_Runner/")
    set(${out} "Linux_Runner" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The layer index (0 platform ... 5 shell) of a module.
function(qx_layer module out)
  if(module STREQUAL "Platform")
    set(${out} 0 PARENT_SCOPE)
  elseif(module MATCHES "^Files/(Base|Support|Platform)$")
    set(${out} 1 PARENT_SCOPE)
  elseif(module MATCHES "^Files/(Code|Instance|Variable|Javascript|Script)$")
    set(${out} 2 PARENT_SCOPE)
  elseif(module MATCHES "^Files/(Run|Function)$")
    set(${out} 4 PARENT_SCOPE)
  elseif(module STREQUAL "Linux_Runner")
    set(${out} 5 PARENT_SCOPE)
  else()
    set(${out} 3 PARENT_SCOPE)
  endif()
endfunction()

# The exception table as "from>to" pairs.
set(allowed "")
foreach(row ${QX_LAYER_EXCEPTIONS})
  string(REGEX REPLACE "\\|.*" "" pair "${row}")
  string(REGEX REPLACE "^[ \t]*([^ \t>]+)[ \t]*>(.*)$" "\\1;\\2" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 targets)
  string(REGEX MATCHALL "[^ \t]+" targets "${targets}")
  foreach(to ${targets})
    qx_layer(${to} layer)
    if(layer GREATER 3)
      message(FATAL_ERROR "include rule: an exception may not reach the run or the shell (${from} > ${to})")
    endif()
    list(APPEND allowed "${from}>${to}")
  endforeach()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.cpp ${ROOT}/*.cc ${ROOT}/*.c ${ROOT}/*.inl)
list(SORT sources)
set(violations "")
foreach(rel ${sources})
  if(rel MATCHES "^(build|out|\\.git|tests/fixtures)/")
    continue()
  endif()
  qx_module("${rel}" module)
  if(module)
    qx_layer(${module} layer)
  endif()
  file(STRINGS ${ROOT}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"]).*" "\\1" header "${line}")
    string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" name "${header}")
    set(rule "")
    if(name MATCHES "^(SDL2?/|SDL[_.])|^curl/")
      if(NOT rel MATCHES "^Linux_Runner/Host/")
        set(rule "SDL and curl headers only in Linux_Runner/Host")
      endif()
    elseif(name MATCHES "^(GL|EGL|KHR|epoxy)/")
      if(NOT rel MATCHES "^(Files/Graphics_API|Linux_Runner|tests|bench)/")
        set(rule "GL, EGL, KHR and epoxy headers only in Files/Graphics_API, Linux_Runner, tests and bench")
      endif()
    elseif(name MATCHES "^box2d/")
      if(NOT rel MATCHES "^(Files/Physics|bench)/")
        set(rule "physics library headers only in Files/Physics and bench")
      endif()
    elseif(name MATCHES "^(ft2build\\.h$|freetype/)")
      if(NOT rel MATCHES "^Files/Font/")
        set(rule "FreeType headers only in Files/Font")
      endif()
    elseif(module AND header MATCHES "^\"")
      qx_module("${name}" target)
      if(target AND NOT target STREQUAL module)
        qx_layer(${target} targetLayer)
        if(module STREQUAL "Files/Sound" AND target STREQUAL "Files/Code")
          set(rule "Files/Sound may not include Files/Code: the audio thread touches no script value")
        elseif(targetLayer GREATER layer AND NOT "${module}>${target}" IN_LIST allowed)
          list(GET QX_LAYER_NAMES ${layer} from)
          list(GET QX_LAYER_NAMES ${targetLayer} to)
          set(rule "${module} (${from} layer) may not include ${target} (${to} layer)")
        endif()
      endif()
    endif()
    if(rule)
      list(APPEND violations "${rel} includes ${header}: ${rule}")
    endif()
  endforeach()
endforeach()

if(EXPECT)
  file(STRINGS ${EXPECT} expected)
  if(NOT violations STREQUAL expected)
    list(JOIN expected "\n  " wanted)
    list(JOIN violations "\n  " found)
    message(FATAL_ERROR "include rule: expected\n  ${wanted}\nfound\n  ${found}")
  endif()
  list(LENGTH violations count)
  message(STATUS "include rule: ${ROOT} breaks the ${count} expected rules")
  return()
endif()
if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "include rule broken:\n  ${text}")
endif()
message(STATUS "include rule: ${ROOT} clean")
