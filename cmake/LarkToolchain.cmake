# Compiler cache, linker, warnings and sanitizers shared by every target.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# The system linker unless one is named: the build must mean the same with
# any linker, so none is picked up just because it happens to be installed.
set(LARK_LINKER "" CACHE STRING "Linker for -fuse-ld (bfd, gold, lld, mold); empty: the compiler's default")
if(LARK_LINKER)
  # Checked here: otherwise the first link of the build fails with the
  # compiler's own message, far from the setting that caused it.
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${LARK_LINKER}" LARK_LINKER_WORKS_${LARK_LINKER})
  if(NOT LARK_LINKER_WORKS_${LARK_LINKER})
    message(FATAL_ERROR "LARK_LINKER=${LARK_LINKER}: the compiler cannot link with -fuse-ld=${LARK_LINKER} "
                        "(is that linker installed?); leave LARK_LINKER empty for the compiler's default")
  endif()
  add_link_options(-fuse-ld=${LARK_LINKER})
endif()

set(LARK_WARNING_FLAGS -Wall -Wextra)
if(LARK_WERROR)
  list(APPEND LARK_WARNING_FLAGS -Werror)
endif()

# Sanitizer reports need line tables, not the locations of variables in
# optimised code: tracking those through the sanitizers' checks took most of
# the time of some files (a Bullet debug drawer: a minute instead of ten
# seconds).
if(LARK_SANITIZE OR LARK_TSAN)
  add_compile_options($<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<COMPILE_LANG_AND_ID:C,GNU>>:-fno-var-tracking-assignments>)
endif()
# RapidJSON 1.1's internal stack adds an offset to its null pointer before
# its first allocation (harmless, fixed upstream). Its inline functions are
# emitted by every file that reads or writes JSON and the linker keeps any
# one copy, so marking the files that parse (lark_rapidjson_sources) is not
# enough under clang: it leaves that one check out of RapidJSON's headers
# wherever they are compiled. gcc has no such list; its build passes with
# the marked files alone.
if(LARK_SANITIZE OR LARK_FUZZ)
  add_compile_options(
    "$<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/rapidjson-sanitizer-ignore.txt>")
endif()
if(LARK_FUZZ)
  # libFuzzer comes with clang only. The engine is instrumented for coverage
  # and checked by AddressSanitizer and UndefinedBehaviorSanitizer; only the
  # fuzz programs link libFuzzer's main.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LARK_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(LARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(LARK_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
