# Builds a file's bytes into a library: lark_embed_file(target file symbol)
# writes a source defining
#   extern const unsigned char <symbol>[];
#   extern const std::size_t <symbol>Size;
# in namespace lark, and adds it to the target. The source is written at
# configure time and again whenever the file changes.
function(lark_embed_file target file symbol)
  get_filename_component(path "${file}" ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  set(text "// Generated from ${file} by lark_embed_file; do not edit.\n#include <cstddef>\n\nnamespace lark {\n\nextern const unsigned char ${symbol}[];\nextern const std::size_t ${symbol}Size;\n\nconst unsigned char ${symbol}[] = {\n${bytes}\n};\nconst std::size_t ${symbol}Size = ${size};\n\n}  // namespace lark\n")
  file(CONFIGURE OUTPUT "${source}" CONTENT "${text}" @ONLY)
  target_sources(${target} PRIVATE "${source}")
endfunction()
