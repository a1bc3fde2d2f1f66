#!/bin/sh
# Runs one test program with its own HOME and XDG folders, so that no test
# touches the real user's settings, desktop or runtime folder.
# Usage: run-isolated.sh offscreen|xvfb program [arguments...]
display=$1
shift
scratch=$(mktemp -d "${TMPDIR:-/tmp}/strelk-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT INT TERM
for dir in home config data cache runtime desktop; do
  mkdir -p "$scratch/$dir"
done
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_DESKTOP_DIR="$scratch/desktop"
export TMPDIR="$scratch"
if [ "$display" = xvfb ]; then
  unset QT_QPA_PLATFORM
  xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
else
  QT_QPA_PLATFORM=offscreen "$@"
fi
