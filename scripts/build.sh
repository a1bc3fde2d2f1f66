#!/bin/sh
# Configures and builds everything into build/ (or $STRELK_BUILD_DIR).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${STRELK_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Ninja's AUTOGEN depfiles miss forms and headers added to a folder since the
# last build; forgetting the stamps makes moc/uic look again (cheap).
find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
cmake --build "$build" --parallel "$(nproc)"
