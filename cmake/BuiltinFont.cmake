# The embedded font. A build tool turns the committed text form in Files/Font/Builtin/ into a C++
# source holding the font's PNG and glyph table, which is compiled into runner_core. Included
# after runner_core exists (and after cmake/RomDisk.cmake, which finds libpng).
set(QX_BUILTIN_FONT_SOURCES ${CMAKE_SOURCE_DIR}/Files/Font/Builtin)
set(QX_BUILTIN_FONT_OUTPUT ${CMAKE_BINARY_DIR}/generated/BuiltinFont)
file(MAKE_DIRECTORY ${QX_BUILTIN_FONT_OUTPUT})

# The tool's source sits with the font's source but is not part of the runtime.
get_target_property(qx_core_sources runner_core SOURCES)
list(FILTER qx_core_sources EXCLUDE REGEX "/Files/Font/Builtin/")
set_property(TARGET runner_core PROPERTY SOURCES ${qx_core_sources})

add_executable(MakeBuiltinFont ${QX_BUILTIN_FONT_SOURCES}/MakeBuiltinFont.cpp)
target_link_libraries(MakeBuiltinFont PRIVATE PNG::PNG)

add_custom_command(
  OUTPUT ${QX_BUILTIN_FONT_OUTPUT}/BuiltinFontData.cpp
  COMMAND MakeBuiltinFont ${QX_BUILTIN_FONT_SOURCES}/BuiltinFont.txt ${QX_BUILTIN_FONT_OUTPUT}/BuiltinFontData.cpp
  DEPENDS MakeBuiltinFont ${QX_BUILTIN_FONT_SOURCES}/BuiltinFont.txt
  COMMENT "Building the embedded font"
  VERBATIM)
target_sources(runner_core PRIVATE ${QX_BUILTIN_FONT_OUTPUT}/BuiltinFontData.cpp)
