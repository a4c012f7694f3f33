#!/usr/bin/env bash
# Installs what is missing, builds and starts the back office on the embedded SQLite database.
# Data folder: $MEDI_DATA_DIR, else ./data beside the sources. Further arguments go to mediledger.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake --preset default -DMEDI_BUILD_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target mediledger medicounter medictl

data=${MEDI_DATA_DIR:-$PWD/data}
mkdir -p "$data"
exec ./build/apps/mediledger/mediledger --data "$data" "$@"
