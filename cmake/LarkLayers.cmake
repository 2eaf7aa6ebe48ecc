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
  endforeach()
  foreach(source IN LISTS sources)
    _lark_layer_of(layer "${source}")
    if(layer STREQUAL "")
      message(FATAL_ERROR "${source} lies outside every layer's folder in ${table}")
    endif()
    list(APPEND sources_${layer} "${LARK_SOURCE_ROOT}/${source}")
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
    endif()
    set(LARK_LAYER_LINK_${layer} "${link}")
    set(LARK_LAYER_LINK_${layer} "${link}" CACHE INTERNAL "Libraries that reach layer ${layer}")
  endforeach()
  set(LARK_LAYERS "${LARK_LAYERS}" CACHE INTERNAL "The engine's layers, ground first")
endfunction()

function(lark_layer_link out layer)
  if(NOT DEFINED LARK_LAYER_LINK_${layer})
    message(FATAL_ERROR "lark_layer_link: no layer '${layer}' in the layer table")
  endif()
  set(${out} ${LARK_LAYER_LINK_${layer}} PARENT_SCOPE)
endfunction()
