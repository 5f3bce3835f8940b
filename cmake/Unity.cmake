# Unity (jumbo) builds: each folder's sources are compiled a few at a time through one generated
# file that includes them, so the shared headers are parsed and their inline code generated once
# per batch rather than once per source. Batches never cross a folder (but in the joined folders
# below) and hold at most QX_UNITY_BATCH sources in name order, so a new file moves only its own
# folder's batches.
# qx_unity_all() at the end of the top CMakeLists.txt batches every target, new libraries too.
#
# A source that cannot share a batch is listed in QX_UNITY_ALONE below and compiled on its own
# (SKIP_UNITY_BUILD_INCLUSION). Typical clashes: two files of a folder define the same name in
# their anonymous namespaces or as `static` ("redefinition of '{anonymous}::X'"), a file leaves a
# macro or a using-directive behind, or a local overload makes a neighbour's call ambiguous. When
# a new file clashes, add the new file to the list (not its older neighbour), or mend the clash
# where one name or helper can serve both files. The list was first made with each folder in one
# batch (-DQX_UNITY_BATCH=1000); since then some folders hold files that clash only with files
# more than a batch away, so a build with that setting shows what a later move of the boundaries
# could bring together.
#
# A batch can hide a missing #include (a neighbour included it first); -DQX_UNITY=OFF compiles
# every source on its own and shows it.
option(QX_UNITY "Compile each folder's sources in unity batches" ON)
set(QX_UNITY_BATCH 16 CACHE STRING "Most sources in one unity batch")

# Folders whose subfolders are batched as one folder, in batches of QX_UNITY_JOINED_BATCH: each of
# the game's objects is a folder of a few short event sources that all parse the same large
# headers, which cost several times the code itself, so batches by object folder (most of one or
# two sources) spent most of the game's compile time on those headers. The objects' sources share
# no anonymous names (a helper two events need goes to Game/Support); -DQX_UNITY_JOINED_BATCH=1000
# checks a new one against all of them.
set(QX_UNITY_JOINED Game/Objects)
set(QX_UNITY_JOINED_BATCH 32 CACHE STRING "Most sources in one unity batch of a joined folder")

# Sources compiled on their own, relative to the source root, one a line in sorted order.
set(QX_UNITY_ALONE
  Files/Buffer/BufferTransfer.cpp
  Files/Code/Constant.cpp
  Files/Code/Exception.cpp
  Files/Code/NativeStack.cpp
  Files/Function/Function_3D_Legacy.cpp
  Files/Function/Function_3D_Matrix.cpp
  Files/Function/Function_3D_Model.cpp
  Files/Function/Function_3D_Sampler.cpp
  Files/Function/Function_3D_State.cpp
  Files/Function/Function_Camera.cpp
  Files/Function/Function_Data_Structures.cpp
  Files/Function/Function_Data_Structures_Grid.cpp
  Files/Function/Function_Data_Structures_List.cpp
  Files/Function/Function_Data_Structures_Map.cpp
  Files/Function/Function_Data_Structures_Queues.cpp
  Files/Function/Function_Data_Structures_Rows.cpp
  Files/Function/Function_Sound.cpp
  Files/Graphics/Image_JPEG.cpp
  Files/Javascript/JS_ArrayPrototype.cpp
  Files/Javascript/JS_Boolean.cpp
  Files/Javascript/JS_Call.cpp
  Files/Javascript/JS_Date.cpp
  Files/Javascript/JS_Exceptions.cpp
  Files/Javascript/JS_Function.cpp
  Files/Javascript/JS_Global.cpp
  Files/Javascript/JS_Hooks.cpp
  Files/Javascript/JS_JSON.cpp
  Files/Javascript/JS_Number.cpp
  Files/Javascript/JS_Object.cpp
  Files/Javascript/JS_Properties.cpp
  Files/Javascript/JS_RegExp.cpp
  Files/Javascript/JS_String.cpp
  Files/Run/Run_Step.cpp
  Files/Sound/Audio_Voice.cpp
  Files/Variable/Variable_BuiltIn_Game.cpp
  Files/Variable/Variable_BuiltIn_Instance.cpp
  Files/Variable/Variable_BuiltIn_Physics.cpp
  Files/Variable/Variable_BuiltIn_Room.cpp
  Files/Variable/Variable_BuiltIn_Sprite.cpp
  tests/Files/Buffer/BufferTransferTest.cpp
  tests/Files/Code/ConversionTest.cpp
  tests/Files/Debug/DebuggerTest.cpp
  tests/Files/Function/FileJsonRowsTest.cpp
  tests/Files/Graphics/GL/CameraDrawTest.cpp
  tests/Files/Graphics/GL/PageDrawTest.cpp
  tests/Files/Graphics/GL/RenderStateTest.cpp
  tests/Files/Graphics/GL/RenderTargetTest.cpp
  tests/Files/Graphics/GL/TextureTest.cpp
  tests/Files/Graphics/GL/ViewAndPixelsTest.cpp
  tests/Files/IO/PathPolicyTest.cpp
  tests/Files/Javascript/JSComparisonTest.cpp
  tests/Files/Javascript/JSConversionsTest.cpp
  tests/Files/Javascript/JSExceptionsTest.cpp
  tests/Files/Javascript/JSHooksTest.cpp
  tests/Files/Javascript/JSObjectConversionsTest.cpp
  tests/Files/Javascript/JSObjectTest.cpp
  tests/Files/Javascript/JSPropertiesTest.cpp
  tests/Files/Javascript/JSSetupTest.cpp
  tests/Files/Javascript/JSStringTest.cpp
  tests/Files/Object/ObjectTableTest.cpp
  tests/Files/Run/Loop/RoomTargetsTest.cpp
  tests/Files/Run/Loop/SecondGameTest.cpp
  tests/Files/Run/SaveGame/SaveRecordTest.cpp
  tests/Files/Sound/LegacySoundTest.cpp
  tests/Files/Sound/RecordingTest.cpp
  tests/Files/Sound/RunTimeSoundsTest.cpp
  tests/Files/Sound/SyncGroupsTest.cpp
  tests/Files/Sound/VoicesTest.cpp
  tests/Files/Sound/threads/MixerThreadsTest.cpp
  tests/Tools/Packer/ObjectPackTest.cpp
  tests/Tools/Packer/RoomPackTest.cpp
  tests/Tools/Packer/SoundPackTest.cpp
  tests/Tools/Packer/TextureGroupPackTest.cpp
  tests/Tools/Packer/TilesetPackTest.cpp
  tests/Tools/Packer/TimelineTagPackTest.cpp)

# Puts the sources of `target` into batches of at most QX_UNITY_BATCH per folder.
function(qx_unity target)
  get_target_property(type ${target} TYPE)
  if(NOT QX_UNITY OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batchable "")
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE in_tree)
    if(NOT in_tree)
      continue() # generated sources stay on their own
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
    if(rel IN_LIST QX_UNITY_ALONE)
      set_source_files_properties(${path} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    list(APPEND batchable ${rel})
  endforeach()
  list(LENGTH batchable n)
  if(n LESS 2)
    return()
  endif()
  list(SORT batchable)

  # Number the batches of each folder: Files/Code -> Files_Code_0, Files_Code_1, ...
  set(folder_of_last "")
  set(count 0)
  foreach(rel ${batchable})
    cmake_path(GET rel PARENT_PATH folder)
    set(size ${QX_UNITY_BATCH})
    foreach(joined ${QX_UNITY_JOINED})
      cmake_path(IS_PREFIX joined ${folder} NORMALIZE in_joined)
      if(in_joined)
        set(folder ${joined})
        set(size ${QX_UNITY_JOINED_BATCH})
      endif()
    endforeach()
    if(NOT folder STREQUAL folder_of_last)
      set(folder_of_last ${folder})
      set(count 0)
    endif()
    math(EXPR batch "${count} / ${size}")
    math(EXPR count "${count} + 1")
    string(REGEX REPLACE "[^A-Za-z0-9]" "_" group "${folder}_${batch}")
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${rel} TARGET_DIRECTORY ${target}
                                PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes an included source for a header and warns when a type from its anonymous
    # namespace is the base of a test class; in a batch that is no fault.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Applies qx_unity to every target defined in `dir` and the folders below it.
function(qx_unity_all dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    qx_unity(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qx_unity_all(${sub})
  endforeach()
endfunction()
