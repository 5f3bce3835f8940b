# The include rule: what a file may include, checked over a tree. Fails naming every file, what it
# includes and the rule it breaks.
#
# Usage: cmake -DROOT=<tree> [-DEXPECT=<file>] -P include_rule.cmake
#   Without EXPECT the tree must be clean, and the run prints how many upward includes the
#   exception rows excuse. With EXPECT (a text file, one expected line per violation) the run
#   passes only when the tree breaks exactly those rules: the rule's own test runs it over a
#   fixture tree that breaks each of them.
#
# 1. Layers, lowest first. A file may include its own layer and the layers below it; files outside
#    Platform, Files, Game and Linux_Runner (Tools, tests, bench, fuzz) may include any layer. A
#    module is a folder (Platform, Files/<Module>, Game, Linux_Runner); the layer table places
#    each module, and places single files where a folder mixes layers (the first matching row
#    holds):
#
#      layer        files
#      platform     Platform
#      base         Files/Base, Files/Platform, Files/Support (but its script-value files)
#      script core  Files/Code, Files/Instance (but the world's files), Files/Variable (but the
#                   built-in variable rows), Files/Javascript (but JS_Setup.cpp), Files/Script,
#                   and the Files/Support files that hold script values: the containers (DS_*),
#                   JSON, CSV, value comparison, native calls and text encoding
#      world        every other module of Files (Object, Event, Sprite, Room, Graphics, Sound,
#                   IO, ...), and the instances: Files/Instance/Instance_*, CollisionTracking
#      run          Files/Run, Files/Function, and the bindings: the built-in variable rows
#                   (Files/Variable/Variable_BuiltIn_*) and the global object's set-up
#                   (Files/Javascript/JS_Setup.cpp)
#      game         Game
#      shell        Linux_Runner
#
#    So no module below the run includes Run or Function, Platform includes nothing of Files and
#    nothing of Files includes Game or Linux_Runner. A lower module that needs a higher one
#    reaches it through a hook set it declares itself, which the higher one installs at start-up
#    (docs/DECISIONS.md, "Layers").
set(QX_LAYER_TABLE
  "platform    | ^Platform/"
  "base        | ^Files/(Base|Platform)/"
  "script core | ^Files/Support/(DS_|JSON\\.|CSV\\.|CompareVal\\.|DLL\\.|TextEncode\\.)"
  "base        | ^Files/Support/"
  "world       | ^Files/Instance/(Instance_|CollisionTracking\\.)"
  "run         | ^Files/Variable/Variable_BuiltIn_|^Files/Javascript/JS_Setup\\.cpp$"
  "script core | ^Files/(Code|Instance|Variable|Javascript|Script)/"
  "run         | ^Files/(Run|Function)/"
  "script core | ^Files/Debug/Profiler\\."
  "world       | ^Files/[^/]+/"
  "game        | ^Game/"
  "shell       | ^Linux_Runner/")
#
# 2. Known upward includes below the run, each row with the one reason it exists (also in
#    docs/DECISIONS.md, "Layers"). A row names modules; it never excuses an include of the run,
#    the game or the shell, and every other upward include fails.
set(QX_LAYER_EXCEPTIONS
  "Files/Base      > Files/IO | the INI document reads and writes through the sandboxed file layer"
  "Files/Support   > Files/IO | streams, CSV files, native libraries and path checks read through the sandboxed file layer"
  "Files/Code      > Files/Object Files/Instance | with-iteration and the compiled gates walk an object type's instances"
  "Files/Code      > Files/Buffer | values are written to and read from buffers"
  "Files/Variable  > Files/Object Files/Instance Files/Room | instance variables are looked up through the instance's object type and room"
  "Files/Variable  > Files/Buffer | variables are written to and read from buffers"
  "Files/Javascript > Files/Object Files/Instance | the language hooks treat an instance as a struct of its object type")
#
# 3. The game. A Game file includes of the runner only Files/Code/QXKSC.h and the runner headers
#    it includes (followed through the tree), besides Game/**: compiled code reaches the runtime
#    through the compiled-code interface alone. And no Game file but the generated binding records
#    of Game/Generated (which the binder fills at start-up) defines a mutable file-scope variable
#    (a namespace-scope variable that is neither const nor constexpr, a pointer that is not itself
#    const included): the game keeps its state in script globals and instance variables. The check reads declarations that start in column 0, the layout clang-format
#    gives every tracked source (CI checks it).
#
# 4. Rules that hold whatever the layers allow.
#    - Files/Sound never includes Files/Code: the audio thread touches no script value.
#    - The renderer (Files/Graphics, Files/Graphics_API) includes no Room, Object, Sprite or Event
#      header: it draws what it is handed and reaches the running room through its hooks.
#    - Of Files/Run only the run loop's entry (Runner.cpp) includes a Files/Function header: the
#      run reaches the built-in families through their hook set (Run_Families.h).
#    - FreeType headers (ft2build.h, freetype/) only under Files/Font/.
#    - The physics library's headers (box2d/) only under Files/Physics/ and bench/ (whose
#      baselines step the library alone).
#    - SDL and curl/ headers only under Linux_Runner/Host/ (SDL also in bench/, for baselines written on it).
#    - GL/, EGL/, KHR/ and epoxy/ headers only under Files/Graphics_API/, Linux_Runner/, tests/
#      and bench/.

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(QX_LAYER_NAMES platform base "script core" world run game shell)

# The module of a tree-relative path, or "" for files outside the layered folders.
function(qx_module rel out)
  if(rel MATCHES "^(Platform|Game|Linux_Runner)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^(Files/[^/]+)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The layer index (0 platform ... 6 shell) of a tree-relative path inside a module.
function(qx_layer rel out)
  foreach(row ${QX_LAYER_TABLE})
    string(FIND "${row}" "|" bar)
    string(SUBSTRING "${row}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${row}" ${bar} -1 pattern)
    string(STRIP "${name}" name)
    string(STRIP "${pattern}" pattern)
    if(rel MATCHES "${pattern}")
      list(FIND QX_LAYER_NAMES "${name}" index)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "include rule: no layer for ${rel}")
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
    list(APPEND allowed "${from}>${to}")
  endforeach()
endforeach()

# What a Game file may include of the runner: Files/Code/QXKSC.h and, followed through the tree,
# every runner header it includes.
set(gameInterface "")
set(pending "Files/Code/QXKSC.h")
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST gameInterface)
    continue()
  endif()
  list(APPEND gameInterface "${header}")
  if(EXISTS ${ROOT}/${header})
    file(STRINGS ${ROOT}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" name "${line}")
      if(name MATCHES "^(Files|Platform)/")
        list(APPEND pending "${name}")
      endif()
    endforeach()
  endif()
endwhile()

# The mutable file-scope variables of a Game file, as violation lines appended to `out`. Only
# lines starting in column 0 are read: with the tree's layout they start every namespace-scope
# declaration, while function and class bodies are indented. The lines are read as UTF-8: read
# as ASCII, a non-ASCII letter in a comment would end the line and start a new one in column 0.
function(qx_game_state rel out)
  set(found "")
  file(STRINGS ${ROOT}/${rel} lines ENCODING UTF-8 REGEX "^[A-Za-z_:}]")
  foreach(line ${lines})
    # Comments, texts and characters go; what is left of the line is its code.
    string(REGEX REPLACE "//.*$" "" line "${line}")
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" line "${line}")
    string(REGEX REPLACE "'([^'\\\\]|\\\\.)*'" "''" line "${line}")
    string(STRIP "${line}" line)
    if(line MATCHES "^}[ \t]*([A-Za-z_][A-Za-z_0-9]*)")
      # A variable declared with its class's definition: its constness is not on this line.
      list(APPEND found "${rel}: file-scope variable ${CMAKE_MATCH_1} declared with its type's definition: declare the type and a const or constexpr variable apart")
      continue()
    endif()
    if(line MATCHES "^}" OR line MATCHES "^(namespace|using|typedef|template|static_assert|extern|friend|class|struct|union|enum|public|private|protected|operator)([^A-Za-z_0-9]|$)")
      continue()
    endif()
    # The declarator part: what comes before an initializer.
    string(REGEX REPLACE "[=;{].*$" "" head "${line}")
    # Template arguments hold no constness of the variable.
    while(head MATCHES "<[^<>]*>")
      string(REGEX REPLACE "<[^<>]*>" "" head "${head}")
    endwhile()
    # A function: a name followed by a parameter list (empty, void, a variadic one, or a type
    # followed by a name, a pointer or a reference); a call or a macro has no type before it.
    if(head MATCHES "^[^(]*[A-Za-z_0-9>*&][ \t]+[*&]*[A-Za-z_~][A-Za-z_0-9:]*[ \t]*\\(")
      string(REGEX REPLACE "^[^(]*\\(" "" params "${head}")
      if(params MATCHES "^[ \t]*(\\)|void[ \t]*\\)|\\.\\.\\.)" OR params MATCHES "[A-Za-z_0-9][ \t*&]+[*&A-Za-z_]")
        continue()
      endif()
      string(REGEX REPLACE "\\(.*$" "" head "${head}")
    elseif(NOT head MATCHES "[A-Za-z_0-9>*&][ \t]+[*&]*[A-Za-z_][A-Za-z_0-9]*")
      continue()
    endif()
    string(REGEX REPLACE "\\[.*$" "" head "${head}")
    string(STRIP "${head}" head)
    string(REGEX MATCH "[A-Za-z_][A-Za-z_0-9]*$" name "${head}")
    if(head MATCHES "(^|[^A-Za-z_0-9])constexpr([^A-Za-z_0-9]|$)" OR head MATCHES "&")
      continue()
    endif()
    # The variable is const when `const` follows its last pointer, or there is no pointer.
    string(REGEX REPLACE "^.*\\*" "" afterPointer "${head}")
    if(afterPointer MATCHES "(^|[^A-Za-z_0-9])const([^A-Za-z_0-9]|$)")
      continue()
    endif()
    list(APPEND found "${rel}: mutable file-scope variable ${name}: the game keeps its state in script globals and instance variables, and a table is const or constexpr")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/*.h ${ROOT}/*.hpp ${ROOT}/*.cpp ${ROOT}/*.cc ${ROOT}/*.c ${ROOT}/*.inl)
list(SORT sources)
set(violations "")
set(excused 0)
foreach(rel ${sources})
  if(rel MATCHES "^(build|out|\\.git|tests/fixtures)/")
    continue()
  endif()
  qx_module("${rel}" module)
  if(module)
    qx_layer("${rel}" layer)
  endif()
  file(STRINGS ${ROOT}/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"]).*" "\\1" header "${line}")
    string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" name "${header}")
    set(rule "")
    if(name MATCHES "^(SDL2?/|SDL[_.])|^curl/")
      if(NOT rel MATCHES "^Linux_Runner/Host/" AND NOT (rel MATCHES "^bench/" AND name MATCHES "^SDL"))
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
      if(target)
        qx_layer("${name}" targetLayer)
        list(GET QX_LAYER_NAMES ${layer} from)
        list(GET QX_LAYER_NAMES ${targetLayer} to)
        if(module STREQUAL "Game")
          if(NOT target STREQUAL "Game" AND NOT name IN_LIST gameInterface)
            set(rule "Game may include of the runner only Files/Code/QXKSC.h and what it includes")
          endif()
        elseif(module STREQUAL "Files/Sound" AND target STREQUAL "Files/Code")
          set(rule "Files/Sound may not include Files/Code: the audio thread touches no script value")
        elseif(module MATCHES "^Files/Graphics(_API)?$" AND target MATCHES "^Files/(Room|Object|Sprite|Event)$")
          set(rule "the renderer may not include ${target}: it reaches the running room through its hooks")
        elseif(module STREQUAL "Files/Run" AND target STREQUAL "Files/Function" AND NOT rel STREQUAL "Files/Run/Runner.cpp")
          set(rule "of Files/Run only Runner.cpp may include Files/Function: the run reaches the families through their hooks")
        elseif(targetLayer GREATER layer)
          if(targetLayer LESS_EQUAL 3 AND NOT target STREQUAL module AND "${module}>${target}" IN_LIST allowed)
            math(EXPR excused "${excused} + 1")
          else()
            set(rule "${module} (${from} layer) may not include ${target} (${to} layer)")
          endif()
        endif()
      endif()
    endif()
    if(rule)
      list(APPEND violations "${rel} includes ${header}: ${rule}")
    endif()
  endforeach()
  if(module STREQUAL "Game" AND NOT rel MATCHES "^Game/Generated/")
    qx_game_state("${rel}" state)
    list(APPEND violations ${state})
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/rule_report.cmake)
list(LENGTH QX_LAYER_EXCEPTIONS rows)
qx_rule_report("include rule" "${violations}" "${excused} upward includes excused by ${rows} exception rows")
