# lark_generate_bindings(TARGET TABLE UNITS)
#   generates the script bindings described by TABLE (tools/bindings) at
#   build time into the build tree and compiles them into TARGET. The code
#   is split into UNITS translation units so parallel jobs share it; it is
#   generated again when the table, the generator, a base module's class
#   manifest or any header the generator read changes (a depfile lists
#   them). A table's "base_modules" are generated first: their manifests
#   give its classes their parents across modules.
#
# Every module's generation reads what the engine's own functions keep of
# their arguments (tools/bindings/object_stores.py over the engine's
# sources, made once per build and cached per folder): a bound method that
# keeps an object argument must say in its table how (object_parameters).
function(lark_object_stores out)
  set(dir "${CMAKE_BINARY_DIR}/generated/lark/scripting/js-bindings/auto")
  set(stores "${dir}/engine_object_stores.json")
  set(${out} "${stores}" PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY LARK_OBJECT_STORES_MADE)
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY LARK_OBJECT_STORES_MADE ON)
  # The engine's folders below the script host, and the maker's classes.
  file(GLOB candidates LIST_DIRECTORIES true RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/lark/*")
  set(folders)
  foreach(candidate ${candidates})
    if(IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${candidate}" AND NOT candidate STREQUAL "lark/scripting")
      list(APPEND folders "${candidate}")
    endif()
  endforeach()
  list(APPEND folders "app/net")
  # The parse sees the include directories the compiler sees: those of
  # every engine library and of what each links (the script host's for the
  # maker's classes), read when the build is configured, so the parse waits
  # for no library. It also reads the headers the build writes (the studio
  # readers' option tables).
  set(flags)
  set(generated_headers)
  set(libraries lark_scripting)
  foreach(folder ${folders})
    string(REPLACE "lark/" "lark_" library "${folder}")
    list(APPEND libraries ${library})
  endforeach()
  foreach(library ${libraries})
    if(NOT TARGET ${library})
      continue()
    endif()
    get_target_property(dirs ${library} INCLUDE_DIRECTORIES)
    if(NOT dirs)
      set(dirs)
    endif()
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(link ${links})
      if(TARGET ${link})
        get_target_property(more ${link} INTERFACE_INCLUDE_DIRECTORIES)
        if(more)
          list(APPEND dirs ${more})
        endif()
        # pkg-config's -isystem directories (SpiderMonkey's) come as options.
        get_target_property(options ${link} INTERFACE_COMPILE_OPTIONS)
        set(next_is_dir OFF)
        foreach(option ${options})
          if(next_is_dir)
            list(APPEND dirs "${option}")
            set(next_is_dir OFF)
          elseif(option STREQUAL "-isystem")
            set(next_is_dir ON)
          elseif(option MATCHES "^-isystem ?(.+)$")
            list(APPEND dirs "${CMAKE_MATCH_1}")
          endif()
        endforeach()
      endif()
    endforeach()
    foreach(dir ${dirs})
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" dir "${dir}")
      # The compiler's own directories stay its own (in their order).
      if(NOT dir MATCHES "\\$<" AND NOT dir MATCHES "^/usr/include(/x86_64-linux-gnu)?/?$")
        list(APPEND flags "--flag=-isystem${dir}")
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES flags)
  if(TARGET lark_studio)
    get_target_property(studio_sources lark_studio SOURCES)
    foreach(source ${studio_sources})
      if(source MATCHES "_generated\\.h$")
        list(APPEND generated_headers "${source}")
      endif()
    endforeach()
  endif()
  add_custom_command(
    OUTPUT "${stores}"
    COMMAND "${LARK_PYTHON3}" -B "${CMAKE_SOURCE_DIR}/tools/bindings/object_stores.py" --root "${CMAKE_SOURCE_DIR}"
            --out "${stores}" --depfile "${stores}.d" ${flags} ${folders}
    DEPENDS "${CMAKE_SOURCE_DIR}/tools/bindings/object_stores.py" ${generated_headers}
    DEPFILE "${stores}.d"
    COMMENT "Finding the object arguments the engine keeps"
    VERBATIM)
endfunction()

function(lark_generate_bindings target table units)
  find_program(LARK_PYTHON3 python3 HINTS /usr/bin REQUIRED)
  lark_object_stores(stores)
  file(READ "${table}" table_text)
  string(JSON name GET "${table_text}" output_name)
  set(dir "${CMAKE_BINARY_DIR}/generated/lark/scripting/js-bindings/auto")
  set(generator "${CMAKE_SOURCE_DIR}/tools/bindings/generate_bindings.py")
  set(outputs "${dir}/${name}_register.cpp" "${dir}/${name}.hpp" "${dir}/${name}_classes.hpp"
              "${dir}/${name}_report.txt" "${dir}/${name}_api.md" "${dir}/${name}_classes.json")
  # The class manifests of the modules whose classes are bases here.
  set(manifests)
  string(JSON base_count ERROR_VARIABLE no_bases LENGTH "${table_text}" base_modules)
  if(NOT no_bases AND base_count GREATER 0)
    math(EXPR last_base "${base_count} - 1")
    foreach(i RANGE ${last_base})
      string(JSON base GET "${table_text}" base_modules ${i})
      list(APPEND manifests "${dir}/${base}_classes.json")
    endforeach()
  endif()
  set(sources "${dir}/${name}_register.cpp")
  math(EXPR last "${units} - 1")
  foreach(i RANGE ${last})
    list(APPEND outputs "${dir}/${name}_${i}.cpp")
    list(APPEND sources "${dir}/${name}_${i}.cpp")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${LARK_PYTHON3}" -B "${generator}" --table "${table}" --root "${CMAKE_SOURCE_DIR}"
            --out "${dir}" --units ${units} --depfile "${dir}/${name}.d" --stores "${stores}"
    DEPENDS "${table}" "${generator}" ${manifests} "${stores}"
    DEPFILE "${dir}/${name}.d"
    COMMENT "Generating the script bindings of ${name}"
    VERBATIM)
  target_sources(${target} PRIVATE ${sources})
  # The units of one module repeat their file-local tables by design: each
  # is compiled on its own, never batched with another (LARK_UNITY).
  set_source_files_properties(${sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  if(LARK_SANITIZE)
    # The glue is short calls into the shared conversions: optimising it
    # buys the sanitizer test build nothing (the script tests run as fast)
    # but more than twice the compile time.
    set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "-O0")
  endif()
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${CMAKE_BINARY_DIR}/generated>")
endfunction()
