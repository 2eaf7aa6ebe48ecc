# The engine's libraries, made from the layer table (lark/layers.txt).
#
#   lark_add_layers(TABLE)
#     reads the table, puts every .cpp below a layer's folder into the
#     library of that layer and links each library with the libraries of the
#     layers it uses. A layer without sources yet (a planned one) makes no
#     library; its users link what it would have used. Sets LARK_LAYERS.
#   lark_layer_link(OUT LAYER)
#     the libraries that code of LAYER links to reach it and everything
#     below it (for executables, tests and benchmarks).
#
# A layer's startup/ subfolder holds the static registration records that
# must run before main in every program using the layer, whether or not the
# program refers to anything in those files. An archive member nothing
# refers to is never linked, so these files make an object library
# lark_<layer>_startup instead, whose objects reach every program through
# lark_<layer>_linked: the layer's library plus those objects, as usage
# requirements (CMake places object files on the link line before all
# libraries, and carries them through static libraries). Users of the
# layer, and lark_layer_link, link lark_<layer>_linked.
#
# The same table drives tools/check-layers.py, which refuses an include of
# a higher layer and a source outside every layer's folder; together they
# keep the libraries a directed acyclic graph, which any linker resolves in
# one pass.

function(_lark_read_layer_table table)
  file(STRINGS "${table}" lines)
  set(layers)
  set(current)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    if(line MATCHES "^\\[([A-Za-z0-9_]+)\\]$")
      set(current "${CMAKE_MATCH_1}")
      list(APPEND layers "${current}")
      set(LARK_LAYER_USES_${current} "" PARENT_SCOPE)
      set(LARK_LAYER_FOLDER_${current} "" PARENT_SCOPE)
    elseif(current AND line MATCHES "^(uses|folder)[ \t]*=(.*)$")
      string(TOUPPER "${CMAKE_MATCH_1}" key)
      separate_arguments(values UNIX_COMMAND "${CMAKE_MATCH_2}")
      set(LARK_LAYER_${key}_${current} "${values}" PARENT_SCOPE)
    else()
      message(FATAL_ERROR "${table}: not a layer entry: ${line}")
    endif()
  endforeach()
  set(LARK_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

# The layer whose folder holds SOURCE (a path relative to the source root).
function(_lark_layer_of out source)
  set(found "")
  foreach(layer IN LISTS LARK_LAYERS)
    string(FIND "${source}" "${LARK_LAYER_FOLDER_${layer}}/" at)
    if(at EQUAL 0)
      set(found "${layer}")
      break()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(lark_add_layers table)
  _lark_read_layer_table("${table}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")
  foreach(layer IN LISTS LARK_LAYERS)
    list(LENGTH LARK_LAYER_FOLDER_${layer} folders)
    if(NOT folders EQUAL 1)
      message(FATAL_ERROR "${table}: layer '${layer}' needs exactly one folder")
    endif()
  endforeach()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${LARK_SOURCE_ROOT}" "${LARK_SOURCE_ROOT}/lark/*.cpp")
  foreach(layer IN LISTS LARK_LAYERS)
    set(sources_${layer})
    set(startup_${layer})
  endforeach()
  foreach(source IN LISTS sources)
    _lark_layer_of(layer "${source}")
    if(layer STREQUAL "")
      message(FATAL_ERROR "${source} lies outside every layer's folder in ${table}")
    endif()
    string(FIND "${source}" "${LARK_LAYER_FOLDER_${layer}}/startup/" at)
    if(at EQUAL 0)
      list(APPEND startup_${layer} "${LARK_SOURCE_ROOT}/${source}")
    else()
      list(APPEND sources_${layer} "${LARK_SOURCE_ROOT}/${source}")
    endif()
  endforeach()

  foreach(layer IN LISTS LARK_LAYERS)
    set(link)
    foreach(used IN LISTS LARK_LAYER_USES_${layer})
      list(APPEND link ${LARK_LAYER_LINK_${used}})
    endforeach()
    list(REMOVE_DUPLICATES link)
    if(sources_${layer})
      add_library(lark_${layer} STATIC ${sources_${layer}})
      target_include_directories(lark_${layer} PUBLIC "$<BUILD_INTERFACE:${LARK_SOURCE_ROOT}>"
                                                       "$<INSTALL_INTERFACE:include>")
      target_compile_options(lark_${layer} PRIVATE ${LARK_WARNING_FLAGS})
      target_link_libraries(lark_${layer} PUBLIC ${link})
      lark_unity(lark_${layer})
      set(link lark_${layer})
      if(startup_${layer})
        _lark_add_startup(${layer} "${startup_${layer}}")
        set(link lark_${layer}_linked)
      endif()
    elseif(startup_${layer})
      message(FATAL_ERROR "${table}: layer '${layer}' has startup files but no library")
    endif()
    set(LARK_LAYER_LINK_${layer} "${link}")
    set(LARK_LAYER_LINK_${layer} "${link}" CACHE INTERNAL "Libraries that reach layer ${layer}")
  endforeach()
  set(LARK_LAYERS "${LARK_LAYERS}" CACHE INTERNAL "The engine's layers, ground first")
endfunction()

# lark_<layer>_startup (the objects) and lark_<layer>_linked (the library
# with them). An installed copy names the objects through the package's
# namespace.
function(_lark_add_startup layer sources)
  add_library(lark_${layer}_startup OBJECT ${sources})
  target_compile_options(lark_${layer}_startup PRIVATE ${LARK_WARNING_FLAGS})
  target_link_libraries(lark_${layer}_startup PUBLIC lark_${layer})
  add_library(lark_${layer}_linked INTERFACE)
  target_link_libraries(lark_${layer}_linked INTERFACE lark_${layer}
    "$<BUILD_INTERFACE:$<TARGET_OBJECTS:lark_${layer}_startup>>"
    "$<INSTALL_INTERFACE:$<TARGET_OBJECTS:Lark::lark_${layer}_startup>>")
endfunction()

function(lark_layer_link out layer)
  if(NOT DEFINED LARK_LAYER_LINK_${layer})
    message(FATAL_ERROR "lark_layer_link: no layer '${layer}' in the layer table")
  endif()
  set(${out} ${LARK_LAYER_LINK_${layer}} PARENT_SCOPE)
endfunction()
