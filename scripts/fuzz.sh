#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer into build-fuzz/ and runs each for FUZZ_SECONDS (default 300).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
command -v clang++ >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
cmake -S tests/fuzz -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"
for target in bus_message_fuzz; do
    mkdir -p "$build_dir/corpus/$target"
    "$build_dir/$target" -max_total_time="${FUZZ_SECONDS:-300}" -print_final_stats=1 "$build_dir/corpus/$target"
done
