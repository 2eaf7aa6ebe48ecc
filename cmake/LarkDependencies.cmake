# The libraries the engine calls beyond itself, as imported targets: read by
# the engine's build (lark/CMakeLists.txt) and by the package file of an
# installed copy, whose exported libraries name the same targets.

find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2 egl)
pkg_check_modules(IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg libtiff-4 libwebp)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# The platform stand-in layer: a window and input through SDL2 (and Xlib,
# whose error handlers end the run cleanly when the X display is lost),
# system-font text through FreeType and fontconfig.
pkg_check_modules(PLATFORM_SHELL REQUIRED IMPORTED_TARGET sdl2 x11 freetype2 fontconfig)
# The stand-in web view loads its pages through libcurl, where the platform
# has its own HTTP stack.
pkg_check_modules(WEB_VIEW_HTTP REQUIRED IMPORTED_TARGET libcurl)
# Physics: Chipmunk2D, Bullet and Recast/Detour.
find_library(CHIPMUNK_LIBRARY chipmunk REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
find_path(RECAST_INCLUDE_DIR DetourNavMesh.h PATH_SUFFIXES recastnavigation REQUIRED)
set(RECAST_LIBRARIES)
foreach(component DetourTileCache DetourCrowd Detour Recast DebugUtils)
  find_library(RECAST_${component}_LIBRARY ${component} REQUIRED)
  list(APPEND RECAST_LIBRARIES ${RECAST_${component}_LIBRARY})
endforeach()
# Polygon offset and clipping of traced sprite outlines: Clipper.
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)

# Networking and local storage: libcurl, libpsl (the public suffix list that
# cookies are checked against), libwebsockets, SQLite; RapidJSON builds and
# reads JSON (header-only). Benchmarks hold the clients against these
# libraries called directly, so their targets are global.
pkg_check_modules(NETWORK REQUIRED IMPORTED_TARGET GLOBAL libcurl libpsl libwebsockets sqlite3)
pkg_check_modules(RAPIDJSON REQUIRED IMPORTED_TARGET RapidJSON)
# The updater's asset checksums: MD5 from libcrypto.
pkg_check_modules(CRYPTO REQUIRED IMPORTED_TARGET libcrypto)
# Audio: OpenAL Soft plays, libsndfile decodes.
pkg_check_modules(AUDIO REQUIRED IMPORTED_TARGET GLOBAL openal sndfile)
# The script host: SpiderMonkey 102.
pkg_check_modules(MOZJS REQUIRED IMPORTED_TARGET mozjs-102)
# Text: TrueType glyphs through FreeType (its headers show in the fonts'
# headers); GB2312 conversion through the C library's iconv.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Editor language tables: FlatBuffers; binary editor data bodies: libdeflate.
find_package(FlatBuffers REQUIRED CONFIG)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
