#!/usr/bin/env bash
# Installs the Node packages of the tests' Node peers (ws, socket.io,
# busboy) from their lock file into tests/network/node, never globally;
# again only when the lock file changed since the last install. Run by
# tools/setup.sh and, before the tests that start those peers, by ctest
# (the test "node_peers"), so a fresh clone's tests work in any build
# folder. Exits 1 with one line saying what to do when it cannot.
set -euo pipefail

peers="$(cd "$(dirname "$0")/.." && pwd)/tests/network/node"
lock="$peers/package-lock.json"
installed="$peers/node_modules/.package-lock.json"

if ! command -v npm >/dev/null; then
  echo "node peers: npm not found; the WebSocket, Socket.IO and voice-transfer tests need Node.js 20" \
    "with npm, then tools/install-node-peers.sh" >&2
  exit 1
fi

# Build folders of one checkout share the packages: one install at a time,
# and the others find it done.
exec 9<"$peers"
flock 9
if [ "$lock" -nt "$installed" ]; then
  echo "node peers: installing ws, socket.io and busboy into $peers (npm ci)"
  if ! (cd "$peers" && npm ci --no-audit --no-fund --loglevel=error); then
    echo "node peers: npm ci failed in $peers; run tools/install-node-peers.sh again once npm can reach" \
      "its registry" >&2
    exit 1
  fi
fi
