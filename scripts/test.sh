#!/usr/bin/env bash
# Builds everything and runs every test: widgets on Qt's offscreen platform, inside a private D-Bus session.
# SANITIZE=1: the same with the address and undefined-behaviour sanitizers (build dir build-asan/), every process
# halting on the first report and checked for leaks; scripts/lsan.supp holds the suppressions, for system
# libraries only.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SANITIZE:-0}" = 1 ]; then
    export BUILD_DIR=${BUILD_DIR:-build-asan}
    # No tracking of the TLS of libraries loaded later (the FTP module, and what it brings): the leak check of this
    # runtime reads a wrong range for it and crashes.
    export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:intercept_tls_get_addr=0
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
fi
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
