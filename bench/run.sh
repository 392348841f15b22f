#!/usr/bin/env bash
# Builds, then times our file operations against reference tools on the same files in the same run and
# prints the ratios (ours / reference; the targets are in the lines). Best of three runs each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
driver=${BUILD_DIR:-build}/bench/bench_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

best() { # best-of-3 wall time of a command, in seconds
    local best=""
    for _ in 1 2 3; do
        local t0 t1 s
        t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
        s=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", (b-a)/1e9}')
        if [ -z "$best" ] || awk -v x="$s" -v y="$best" 'BEGIN{exit !(x<y)}'; then best=$s; fi
    done
    echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }
maxrss() { "$@" | awk '/maxrss_kb/{print int($4/1024)}'; }

head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/100mb.bin"
ref=$(best openssl enc -rc4 -provider legacy -provider default -nosalt -K 0102030405060708 \
      -in "$work/100mb.bin" -out "$work/ref.bin")
ours=$(best "$driver" rc4-encrypt-file "$work/100mb.bin" "$work/ours.bin")
echo "clsRC4.EncryptFile 100 MB: ${ours}s, openssl enc -rc4: ${ref}s, ratio $(ratio "$ours" "$ref") (target <= 1.0)"

if [ "${BENCH_LARGE:-1}" = 1 ]; then
    head -c $((1024 * 1024 * 1024)) /dev/zero >"$work/1gb.bin"
    echo "clsRC4.EncryptFile 1 GB peak memory: $(maxrss "$driver" rc4-encrypt-file "$work/1gb.bin" "$work/1gb.out") MB (target <= 64)"
    rm -f "$work/1gb.bin" "$work/1gb.out"
fi

# Further comparisons register themselves as bench/cases/*.sh, sourced here with $driver, $work, best, ratio, maxrss.
for case in bench/cases/*.sh; do
    [ -e "$case" ] && source "$case"
done
exit 0
