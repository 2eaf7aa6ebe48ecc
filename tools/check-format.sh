#!/usr/bin/env bash
# Checks (or, with --fix, applies) the repository's .clang-format on every
# C++ source of the project. Pinned to clang-format 14, the version Debian 12
# ships: other versions lay out some constructs differently.
#
#   tools/check-format.sh [--fix]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

formatter="$(command -v clang-format-14 || true)"
if [[ -z "$formatter" ]]; then
  echo "check-format: clang-format-14 is missing (tools/setup.sh installs it)" >&2
  exit 2
fi

# Tracked files when this is a git checkout, every file otherwise.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -co --exclude-standard -- lark app tests bench fuzz demo tools |
    grep -E '\.(h|hpp|cpp|c|inl)$' | while read -r f; do [[ -f "$f" ]] && echo "$f"; done)
else
  mapfile -t files < <(find lark app tests bench fuzz demo tools -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' -o -name '*.inl' \) 2>/dev/null | sort)
fi

if [[ "${1:-}" == "--fix" ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 "$formatter" -i
  exit 0
fi

# One run per batch of files; each difference is reported as
# "FILE:LINE:COL: error: code should be clang-formatted".
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 "$formatter" --dry-run --Werror 2>&1 >/dev/null |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if ((${#unformatted[@]})); then
  printf '%s\n' "${unformatted[@]}"
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format (tools/check-format.sh --fix)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
