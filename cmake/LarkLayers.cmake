# The engine's libraries, made from the layer table (lark/layers.txt).
#
#   lark_add_layers(TABLE)
#     reads the table, puts every .cpp under its paths into the library of
#     its layer (the longest matching path wins) and links each library with
#     the libraries of the layers it uses. A layer without sources yet makes
#     no library; its users link what it would have used. Sets LARK_LAYERS.
#   lark_layer_link(OUT LAYER)
#     the libraries that code of LAYER links to reach it and everything
#     below it (for executables, tests and benchmarks).
#
# The same table drives tools/check-layers.py, which refuses an include of
# a higher layer; together they keep the libraries a directed acyclic graph,
# which any linker resolves in one pass.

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
      set(LARK_LAYER_PATHS_${current} "" PARENT_SCOPE)
    elseif(current AND line MATCHES "^(uses|paths)[ \t]*=(.*)$")
      string(TOUPPER "${CMAKE_MATCH_1}" key)
      separate_arguments(values UNIX_COMMAND "${CMAKE_MATCH_2}")
      set(LARK_LAYER_${key}_${current} "${values}" PARENT_SCOPE)
    else()
      message(FATAL_ERROR "${table}: not a layer entry: ${line}")
    endif()
  endforeach()
  set(LARK_LAYERS "${layers}" PARENT_SCOPE)
endfunction()

# The layer whose path is the longest prefix of STEM (a path without its
# extension, relative to the source root).
function(_lark_layer_of out stem)
  set(best "")
  set(best_length -1)
  foreach(layer IN LISTS LARK_LAYERS)
    foreach(owned IN LISTS LARK_LAYER_PATHS_${layer})
      string(LENGTH "${owned}" length)
      if(length GREATER best_length)
        string(FIND "${stem}/" "${owned}/" at)
        if(at EQUAL 0)
          set(best "${layer}")
          set(best_length ${length})
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(lark_add_layers table)
  _lark_read_layer_table("${table}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${table}")

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${LARK_SOURCE_ROOT}" "${LARK_SOURCE_ROOT}/lark/*.cpp")
  foreach(layer IN LISTS LARK_LAYERS)
    set(sources_${layer})
  endforeach()
  foreach(source IN LISTS sources)
    string(REGEX REPLACE "\\.[^./]*$" "" stem "${source}")
    _lark_layer_of(layer "${stem}")
    if(layer STREQUAL "")
      message(FATAL_ERROR "No layer in ${table} owns ${source}")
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
      target_include_directories(lark_${layer} PUBLIC "${LARK_SOURCE_ROOT}")
      target_compile_options(lark_${layer} PRIVATE ${LARK_WARNING_FLAGS})
      target_link_libraries(lark_${layer} PUBLIC ${link})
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
