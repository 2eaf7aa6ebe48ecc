# Unity builds (LARK_UNITY): a pure build-speed option. Each library's
# sources are compiled in batches, so the headers they share are parsed once
# a batch instead of once a file. The tree builds and tests the same with it
# on or off, because no file is kept out of its batch: the names a source
# keeps to itself (its anonymous namespace and statics) are unique within its
# library or test binary (a type alias may repeat where it names the same
# type), so that no batch can join two of them. The one exception is the
# source that includes Xlib's headers, whose macros (None, Bool, Status)
# would reach the sources after it (lark/CMakeLists.txt).
#   lark_unity(TARGET)
#     batches TARGET's sources when LARK_UNITY is on.

function(lark_unity target)
  if(LARK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()
