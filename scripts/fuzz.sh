#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer into build-fuzz/ (every object instrumented, with the address and
# undefined-behaviour sanitizers) and runs each once over its inputs in tests/fuzz/corpus/ (seeds, and the inputs
# that once found a fault). Then, unless "build" is the argument (what CI runs), fuzzes each target for
# FUZZ_SECONDS (default 300), starting from those inputs; what it finds new goes to build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang libclang-rt-dev
build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDOSSARA_FUZZ=ON -DDOSSARA_TESTS=OFF -DDOSSARA_BENCH=OFF -DDOSSARA_WERROR=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target fuzz_targets
targets=(bus_message_fuzz ftp_listing_fuzz document_trailer_fuzz tag_text_fuzz viewer_resources_fuzz
         registry_hive_fuzz lock_journal_fuzz)
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export QT_QPA_PLATFORM=offscreen
for target in "${targets[@]}"; do
    inputs=(tests/fuzz/corpus/"$target"/*)
    [ -e "${inputs[0]}" ] || continue
    echo "$target: ${#inputs[@]} inputs"
    "$build_dir/bin/$target" "${inputs[@]}" >"$build_dir/$target.log" 2>&1 || {
        cat "$build_dir/$target.log"
        exit 1
    }
done
[ "${1:-}" = build ] && exit 0
for target in "${targets[@]}"; do
    mkdir -p "$build_dir/corpus/$target"
    "$build_dir/bin/$target" -max_total_time="${FUZZ_SECONDS:-300}" -print_final_stats=1 \
        "$build_dir/corpus/$target" tests/fuzz/corpus/"$target"
done
