#!/bin/sh
# Installs what is missing, builds, and runs every test.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "${STRELK_BUILD_DIR:-$root/build}"
ctest --output-on-failure --no-tests=error --timeout 900 "$@"
