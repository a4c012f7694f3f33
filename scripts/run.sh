#!/usr/bin/env bash
# Installs what is missing, builds and starts the back office on the embedded SQLite database.
# Data folder: $MEDI_DATA_DIR, else ./data beside the sources; with --demo first, a new folder with a
# generated demo pharmacy. Further arguments go to mediledger.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset default -DMEDI_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target mediledger medicounter medictl

if [ "${1:-}" = "--demo" ]; then
  # A freshly generated demo pharmacy in a new folder; its operators' passwords are printed first.
  shift
  data=$(mktemp -d "${TMPDIR:-/tmp}/medi-demo.XXXXXX")
  ./build/apps/medictl/medictl --data "$data" demo
else
  data=${MEDI_DATA_DIR:-$PWD/data}
  mkdir -p "$data"
fi
exec ./build/apps/mediledger/mediledger --data "$data" "$@"
