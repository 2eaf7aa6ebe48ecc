# Unity builds (LARK_UNITY): a pure build-speed option. Each library's
# sources are compiled in batches, so the headers they share are parsed once
# a batch instead of once a file. The tree builds and tests the same with it
# on or off; code that would mean something else in a batch (two files'
# internal names that clash) is renamed or kept out here.
#   lark_unity(TARGET)
#     batches TARGET's sources when LARK_UNITY is on.

# Sources compiled on their own even in a unity build: their file-local
# helpers share names with those of other files of their library. Paths are
# relative to the source root.
set(LARK_UNITY_SKIPPED
  # scaled(), textureCache() and contentScale() of the sprite files.
  lark/scene/Sprite.cpp
  lark/scene/SpriteFrame.cpp
  # Test helpers, fixtures and colours of the same name.
  tests/actions/CardinalSplineActionsTest.cpp
  tests/actions/TiledGridEffectsTest.cpp
  tests/actions/TweenFunctionTest.cpp
  tests/core/LegacyContainersTest.cpp
  tests/core/MatrixStackTest.cpp
  tests/core/NinePatchImageParserTest.cpp
  tests/core/RefTest.cpp
  tests/core/ScriptEngineProtocolTest.cpp
  tests/core/math/MathUtilTest.cpp
  tests/core/math/QuaternionTest.cpp
  tests/core/math/RayTest.cpp
  tests/core/math/Vec2Test.cpp
  tests/network/HttpCookieTest.cpp
  tests/platform/ImageFuzzTest.cpp
  tests/platform/S3tcDecoderTest.cpp
  tests/renderer/MaterialTest.cpp
  tests/renderer/Texture2DTest.cpp
  tests/scene/AtlasNodeTest.cpp
  tests/scene/CameraBackgroundBrushTest.cpp
  tests/scene/DrawNodeTest.cpp
  tests/scene/LayerColorTest.cpp
  tests/scene/NodeHitTestTest.cpp
  tests/scene/SpriteFrameCacheTest.cpp
  tests/scene/SpriteFrameTest.cpp
  tests/scene/SpriteGeometryTest.cpp
  tests/scene/SpriteTest.cpp
  tests/scene/TMXLayerTest.cpp
  tests/scripting/BindingConventionsTest.cpp
  tests/text/FontCharMapTest.cpp)

function(lark_unity target)
  if(NOT LARK_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  # Sources are named by the path they were added with: the layer table's
  # relative to cmake/.., the test folders' normalised.
  get_filename_component(root "${LARK_SOURCE_ROOT}" ABSOLUTE)
  foreach(prefix IN ITEMS "${LARK_SOURCE_ROOT}" "${root}")
    list(TRANSFORM LARK_UNITY_SKIPPED PREPEND "${prefix}/" OUTPUT_VARIABLE skipped)
    set_source_files_properties(${skipped} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
