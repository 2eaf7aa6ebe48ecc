#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
"$LARK_ROOT/tools/setup.sh"

# A build directory per compiler: CC=clang CXX=clang++ builds beside the
# gcc build instead of reconfiguring it.
case "$(basename "${CXX:-c++}")" in
  clang*) build="$LARK_ROOT/build-test-clang" ;;
  *) build="$LARK_ROOT/build-test" ;;
esac
cmake -S "$LARK_ROOT" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARK_SANITIZE=ON -DLARK_WERROR=ON -DLARK_BUILD_BENCH=ON \
  -DLARK_LINKER="${LARK_LINKER:-}" -DLARK_UNITY="${LARK_UNITY:-ON}"
cmake --build "$build" -j "$LARK_JOBS"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$LARK_ROOT/tools/lsan.supp:print_suppressions=0"
cd "$build"

# The batches hide a test file that does not include what it uses, which
# the file-by-file build (LARK_UNITY=OFF, the default build) then refuses:
# every test source and header is parsed on its own, beside the tests at the
# lowest priority, so that it takes the processor time they leave idle. As
# the compiler cache does for the build, its passes are kept for every clone
# (~/.cache/lark/self-contained): a file is parsed again only when it, a
# file it reads or its command changed.
nice -n 19 python3 "$LARK_ROOT/tools/check-self-contained.py" --build "$build" --jobs "$LARK_JOBS" \
  --sources tests --headers tests >"$build/self-contained.log" 2>&1 &
check=$!

status=0
ctest --output-on-failure -j "$LARK_JOBS" --timeout 300 "$@" || status=$?
if ! wait "$check"; then
  cat "$build/self-contained.log"
  status=1
fi
exit "$status"
