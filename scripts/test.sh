#!/usr/bin/env bash
# Installs what is missing, builds, starts a throw-away PostgreSQL server and runs every test
# on both engines. Exit status is ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --test

cmake --preset default -DMEDI_BUILD_TESTS=ON >/dev/null
cmake --build build -j"$(nproc)"

info=$(bash scripts/pg-test-server.sh start)
pgdir=$(echo "$info" | sed -E 's/.*host=([^ ]+).*/\1/')
trap 'bash scripts/pg-test-server.sh stop "$pgdir"' EXIT
export MEDI_TEST_PG="$info"
export QT_QPA_PLATFORM=offscreen

ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 900
