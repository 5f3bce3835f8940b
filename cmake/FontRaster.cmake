# Glyph rasterising over FreeType (Files/Font/Font_Raster.cpp) is its own library: the runtime's
# fonts use it, and the packer links it to rasterise fonts at pack time without the runtime.
# Included after runner_core exists.
get_target_property(qx_core_sources runner_core SOURCES)
list(FILTER qx_core_sources EXCLUDE REGEX "/Files/Font/Font_Raster\\.cpp$")
set_property(TARGET runner_core PROPERTY SOURCES ${qx_core_sources})

# Shared beside a shared runtime, so the runtime and the packer in one program use one copy.
if(QX_SHARED_CORE)
  add_library(font_raster SHARED ${CMAKE_SOURCE_DIR}/Files/Font/Font_Raster.cpp)
else()
  add_library(font_raster STATIC ${CMAKE_SOURCE_DIR}/Files/Font/Font_Raster.cpp)
endif()
target_include_directories(font_raster PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(font_raster PUBLIC PkgConfig::FREETYPE)
target_link_libraries(runner_core PUBLIC font_raster)
