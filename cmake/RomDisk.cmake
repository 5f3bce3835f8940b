# The built-in image disk. A build tool turns the committed sources in Files/Platform/RomDisk/
# (particle shapes drawn in code, the debug font and the cursor as text) into the disk and a C++
# source embedding it, which is compiled into runner_core. Included after runner_core exists.
find_package(PNG REQUIRED)

set(QX_ROMDISK_SOURCES ${CMAKE_SOURCE_DIR}/Files/Platform/RomDisk)
set(QX_ROMDISK_OUTPUT ${CMAKE_BINARY_DIR}/generated/RomDisk)
file(MAKE_DIRECTORY ${QX_ROMDISK_OUTPUT})

# The tool's source sits with the disk's sources but is not part of the runtime.
get_target_property(qx_core_sources runner_core SOURCES)
list(FILTER qx_core_sources EXCLUDE REGEX "/Files/Platform/RomDisk/")
set_property(TARGET runner_core PROPERTY SOURCES ${qx_core_sources})

add_executable(MakeRomDisk ${QX_ROMDISK_SOURCES}/MakeRomDisk.cpp)
target_include_directories(MakeRomDisk PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(MakeRomDisk PRIVATE PNG::PNG)

add_custom_command(
  OUTPUT ${QX_ROMDISK_OUTPUT}/RomDisk.bin ${QX_ROMDISK_OUTPUT}/RomDiskData.cpp
  COMMAND MakeRomDisk ${QX_ROMDISK_SOURCES}/DebugFont.txt ${QX_ROMDISK_SOURCES}/Cursor.txt
          ${QX_ROMDISK_OUTPUT}/RomDisk.bin ${QX_ROMDISK_OUTPUT}/RomDiskData.cpp
  DEPENDS MakeRomDisk ${QX_ROMDISK_SOURCES}/DebugFont.txt ${QX_ROMDISK_SOURCES}/Cursor.txt
  COMMENT "Building the built-in image disk"
  VERBATIM)
target_sources(runner_core PRIVATE ${QX_ROMDISK_OUTPUT}/RomDiskData.cpp)
