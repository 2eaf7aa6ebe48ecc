#!/usr/bin/env bash
# Installs the Debian packages Lark needs to build, test and run.
# Idempotent: asks apt only when something is missing, never prompts.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libminizip-dev libtinyxml2-dev librapidxml-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  libegl-dev libgles-dev libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri
  imagemagick etc1tool libsquish-dev
  libxxhash-dev libsdl2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libchipmunk-dev libbullet-dev librecast-dev libpolyclipping-dev
  clang libclang-rt-14-dev
  libcurl4-openssl-dev libpsl-dev libwebsockets-dev libsqlite3-dev rapidjson-dev openssl
  libmozjs-102-dev fonts-noto-cjk
  libopenal-dev libsndfile1-dev
  # The editor data's language tables: the FlatBuffers runtime and its
  # schema compiler.
  libflatbuffers-dev flatbuffers-compiler
  # The binary editor data's zlib-stream body inflates through libdeflate.
  libdeflate-dev
  # localedef and the locale sources: the skeleton reader's tests read
  # numbers under a locale whose decimal point is a comma.
  locales
  # The script bindings generator reads the engine headers with libclang.
  python3-clang-14
  # The updater checks asset MD5 sums with libcrypto; the unpacking
  # benchmark holds the unpacker against unzip.
  libssl-dev unzip
  # Voice messages: AMR-NB through opencore; ffmpeg and sox cross-check
  # the voice files in the tests.
  libopencore-amrnb-dev ffmpeg sox libsox-fmt-base
  # The unpacking tests read the order of an unpack's disk syncs from its
  # system calls.
  strace
  # A window whose X display is lost ends the run cleanly through Xlib's
  # error handlers; the test that loses one runs pelu on a virtual X server.
  libx11-dev xvfb
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Node packages of the tests' Node peers (ws, socket.io, busboy). The
# tests install them as well (ctest's "node_peers" test runs the same
# script), so a missing npm or registry fails those tests, not the set-up.
"$(dirname "$0")/install-node-peers.sh" || echo "setup: going on without the Node peers' packages" >&2
