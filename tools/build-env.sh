# Sourced by the run scripts: compiler cache settings shared by every build.
# The base dir makes cache entries independent of where the tree is cloned,
# so a fresh clone (CI) reuses what a developer's build already compiled.
LARK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$LARK_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Lets the cache serve the test binaries' precompiled headers.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
LARK_JOBS="${LARK_JOBS:-$(nproc)}"
