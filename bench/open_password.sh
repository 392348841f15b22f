#!/usr/bin/env bash
# Measures one unlock of a packaged document's open password at the cost Deploy writes (target 0.2-0.5 s).
# Run it on an otherwise idle machine: the cost in packaging/common/OpenPassword.h was set from its result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
"${BUILD_DIR:-build}/bench/open_password_bench" --benchmark_format=console
