#!/usr/bin/env bash
# Builds everything and runs every test: widgets on Qt's offscreen platform, inside a private D-Bus session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
