# lark_generate_bindings(TARGET TABLE UNITS)
#   generates the script bindings described by TABLE (tools/bindings) at
#   build time into the build tree and compiles them into TARGET. The code
#   is split into UNITS translation units so parallel jobs share it; it is
#   generated again when the table, the generator, a base module's class
#   manifest or any header the generator read changes (a depfile lists
#   them). A table's "base_modules" are generated first: their manifests
#   give its classes their parents across modules.
function(lark_generate_bindings target table units)
  find_program(LARK_PYTHON3 python3 HINTS /usr/bin REQUIRED)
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
            --out "${dir}" --units ${units} --depfile "${dir}/${name}.d"
    DEPENDS "${table}" "${generator}" ${manifests}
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
