#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ (clang, build-fuzz), writes their
# seed corpora and runs every target for SECONDS (default 30), a few at a
# time; then says what each found.
#
#   tools/fuzz.sh [--findings] [--keep-going] [SECONDS] [TARGET...]
#
# A crash, leak, time-out or out-of-memory input is copied to
# fuzz/regressions/<target>/ (the test command replays that folder, so it
# fails until the fault is fixed), or with --findings to
# fuzz/findings/<target>/ with the sanitizer's report beside it as
# <input>.stack (for faults someone else is to fix; not replayed). A target
# stops at its first failure unless --keep-going, which fuzzes on in a
# child process and keeps every failing input (several may show one
# fault). The corpus each run grows stays in build-fuzz/corpus/<target>,
# the logs and reports in build-fuzz/logs.
#
# LARK_FUZZ_JOBS targets run at once (default: LARK_JOBS, at most the cores).
set -euo pipefail
source "$(dirname "$0")/build-env.sh"

keep_in="regressions"
keep_going=""
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --findings) keep_in="findings" ;;
    --keep-going) keep_going="-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1" ;;
    *) echo "fuzz: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
seconds=30
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
jobs="${LARK_FUZZ_JOBS:-$LARK_JOBS}"

"$LARK_ROOT/tools/setup.sh"
build="$LARK_ROOT/build-fuzz"
CC=clang CXX=clang++ cmake -S "$LARK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLARK_FUZZ=ON -DLARK_WERROR=ON -DLARK_BUILD_TESTS=OFF -DLARK_BUILD_BENCH=OFF \
  -DLARK_LINKER="${LARK_LINKER:-}" >/dev/null
cmake --build "$build" -j "$LARK_JOBS" --target fuzzers
python3 -B "$LARK_ROOT/fuzz/seeds/make_seeds.py" --out "$build/seeds"

if (($#)); then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz/targets.txt"
fi

export ASAN_OPTIONS="allocator_may_return_null=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$LARK_ROOT/tools/lsan.supp:print_suppressions=0"

# One target: fuzz for the time given, starting from the corpus it grew
# before, the seeds and its regressions; then keep what failed.
run_target() {
  local target="$1"
  local program="$build/fuzz/${target}Fuzzer"
  local corpus="$build/corpus/$target" artifacts="$build/artifacts/$target" log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  rm -f "$artifacts"/*
  local inputs=("$corpus")
  [[ -d "$build/seeds/$target" ]] && inputs+=("$build/seeds/$target")
  [[ -d "$LARK_ROOT/fuzz/regressions/$target" ]] && inputs+=("$LARK_ROOT/fuzz/regressions/$target")
  # Standard output is the engine log: closed (-close_fd_mask=1), it costs
  # nothing; the sanitizers report on standard error. An input counts as too
  # slow only past the time-out: a legal image at the size limit takes
  # several seconds under the sanitizers (every byte of it is read).
  # shellcheck disable=SC2086
  "$program" -max_total_time="$seconds" -timeout=20 -report_slow_units=20 -rss_limit_mb=2560 -max_len=65536 $keep_going \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" >"$log" 2>&1 || true

  local found=0 file name kept report
  for file in "$artifacts"/*; do
    [[ -f "$file" ]] || continue
    found=1
    name="$(basename "$file")"
    kept="$LARK_ROOT/fuzz/$keep_in/$target"
    mkdir -p "$kept"
    cp "$file" "$kept/$name"
    # The input's own report: run once more, from the first line of the
    # failure on.
    report="$build/logs/$target-$name.log"
    "$program" -timeout=20 -rss_limit_mb=2560 -close_fd_mask=1 "$file" >"$report" 2>&1 || true
    [[ "$keep_in" == "findings" ]] &&
      sed -n '/^==[0-9]*==\s*ERROR\|fuzz check failed\|runtime error\|^ALARM\|out-of-memory\|pixels of/,$p' \
        "$report" >"$kept/$name.stack"
    echo "$target: FOUND $name -> fuzz/$keep_in/$target/$name"
    grep -m1 -E "^SUMMARY:|fuzz check failed|runtime error|ERROR: libFuzzer" "$report" |
      sed "s/^/$target:   /" || true
  done
  if ((found == 0)); then
    local runs
    runs="$(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)"
    if [[ -z "$runs" ]]; then
      # A run that never reached its statistics did not fuzz: not a pass.
      echo "$target: FAILED to run: $(tail -n 1 "$log") (build-fuzz/logs/$target.log)"
      return
    fi
    echo "$target: nothing found in ${seconds}s ($runs runs, corpus $(ls "$corpus" | wc -l) inputs)"
  fi
}
export -f run_target
export build seconds keep_in LARK_ROOT

mkdir -p "$build/logs"
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} | tee "$build/logs/summary.txt"
if grep -q "FOUND" "$build/logs/summary.txt"; then
  echo "fuzz: inputs kept in fuzz/$keep_in (logs in build-fuzz/logs)"
  exit 1
fi
if grep -q "FAILED to run" "$build/logs/summary.txt"; then
  echo "fuzz: some targets did not run (logs in build-fuzz/logs)"
  exit 1
fi
echo "fuzz: nothing found"
