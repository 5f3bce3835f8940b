# Backends. A folder named Null, Sdl, Gl or Test directly under a module folder holds one backend
# of the interface the module declares (Linux_Runner/Host/Null, Linux_Runner/Host/Sdl,
# Files/Graphics/Null). Each such folder is its own static library, backend_<Module>_<Kind>
# (backend_Host_Null, backend_Graphics_Gl), left out of runner_core. Programs choose:
#   runner_backends: for each module, its Sdl backend, else its Gl one, else its Null one;
#   null_backends:   for each module, its Null and its Test backends (logic tests, benchmarks,
#                    fuzz targets).
# Every object of a chosen backend is linked (whole archive), so two backends that define the same
# function in one program fail the link instead of one of them being silently dropped.

set(QX_BACKEND_KINDS Null Sdl Gl Test)

# Moves the sources that lie in backend folders out of the list named `sources_var` into one list
# per backend library; remembers the libraries and their modules for qx_add_backends.
function(qx_split_backends sources_var)
  list(JOIN QX_BACKEND_KINDS "|" kinds)
  set(core "")
  set(libraries "")
  set(modules "")
  foreach(src ${${sources_var}})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel MATCHES "(^|/)([^/]+)/(${kinds})/")
      set(library backend_${CMAKE_MATCH_2}_${CMAKE_MATCH_3})
      set_property(GLOBAL APPEND PROPERTY QX_BACKEND_SOURCES_${library} ${src})
      list(APPEND libraries ${library})
      list(APPEND modules ${CMAKE_MATCH_2})
    else()
      list(APPEND core ${src})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES libraries)
  list(REMOVE_DUPLICATES modules)
  set_property(GLOBAL PROPERTY QX_BACKEND_LIBRARIES ${libraries})
  set_property(GLOBAL PROPERTY QX_BACKEND_MODULES ${modules})
  set(${sources_var} ${core} PARENT_SCOPE)
endfunction()

# Makes the backend libraries (over runner_core) and the two sets programs link.
function(qx_add_backends)
  get_property(libraries GLOBAL PROPERTY QX_BACKEND_LIBRARIES)
  get_property(modules GLOBAL PROPERTY QX_BACKEND_MODULES)
  foreach(library ${libraries})
    get_property(sources GLOBAL PROPERTY QX_BACKEND_SOURCES_${library})
    add_library(${library} STATIC ${sources})
    target_link_libraries(${library} PUBLIC runner_core)
  endforeach()

  add_library(runner_backends INTERFACE)
  add_library(null_backends INTERFACE)
  foreach(module ${modules})
    foreach(kind Sdl Gl Null)
      if(TARGET backend_${module}_${kind})
        target_link_libraries(runner_backends INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,backend_${module}_${kind}>")
        break()
      endif()
    endforeach()
    foreach(kind Null Test)
      if(TARGET backend_${module}_${kind})
        target_link_libraries(null_backends INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,backend_${module}_${kind}>")
      endif()
    endforeach()
  endforeach()
endfunction()
