#!/usr/bin/env bash
# Builds, then times the waits a person meets against reference tools on the same files and prints one row each:
# ours and the reference run alternately (ours, reference, ours, reference, ...) $BENCH_PAIRS times (at least 5),
# and a row gives each side's min / median, the ratios of both (ours / reference) with the row's target, and the
# one-minute load average before and after the row. How to read them: README.md, "Benchmarks".
set -euo pipefail
cd "$(dirname "$0")/.."
# The host rows need an X display and a session bus of their own; everything else runs the same under them.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- bash "$0" "$@"
fi
bash scripts/build.sh >/dev/null
build=${BUILD_DIR:-build}
driver=$build/bench/bench_driver
bin=$(cd "$build/bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# world_variables <home> <registry root>: exports every variable by which the programs and Qt locate a person's
# data (configuration and library list, registry, Start menu, documents, caches) to point below home. $XDG_DATA_DIRS
# keeps the system's folders after one of the bench's own, which the all-users Start menu is taken from.
world_variables() {
    export HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_DATA_HOME="$1/.local/share" XDG_CACHE_HOME="$1/.cache" \
        XDG_STATE_HOME="$1/.local/state" WIN_REGISTRY_ROOT="$2"
    unset XDG_DOCUMENTS_DIR
}
# in_world <home> <registry root> <command...>: a command (or one of the functions here) in a world of its own.
in_world() {
    local home=$1 registry=$2
    shift 2
    (
        world_variables "$home" "$registry"
        "$@"
    )
}
# The bench's own world from here on (the build above kept the caller's cache): no row reads or replaces the
# caller's configuration, registry, working copies or running objects.
mkdir -p "$work/home" "$work/tmp" "$work/shared"
world_variables "$work/home" "$work/registry"
export TMPDIR="$work/tmp" DOSSARA_COM_SCOPE="bench-$$" \
    XDG_DATA_DIRS="$work/shared:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
pairs=${BENCH_PAIRS:-5}
[ "$pairs" -ge 5 ] || pairs=5

seconds() { # the wall time of a command, in seconds; its output is dropped
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 || echo "FAILED: $*" >&2
    t1=$(date +%s%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.4f", (b-a)/1e9}'
}
op_seconds() { # the time a driver task measured of its operation alone
    "$@" 2>/dev/null | awk '/^op_seconds/{print $2}'
}
stats() { # min and median of the numbers given
    printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END{m=(NR%2)?v[(NR+1)/2]:(v[NR/2]+v[NR/2+1])/2; printf "%s %s", v[1], m}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{if (b > 0) printf "%.2f", a/b; else print "n/a"}'; }
load() { cut -d' ' -f1 /proc/loadavg; }
# row <label> <target> <our command...> -- <reference command...>: each command prints its seconds.
row() {
    local label=$1 target=$2
    shift 2
    local ours=() reference=() a=() b=() load0 amin amed bmin bmed
    while [ "$1" != -- ]; do ours+=("$1"); shift; done
    shift
    reference=("$@")
    load0=$(load)
    for ((i = 0; i < pairs; i++)); do
        a+=("$("${ours[@]}")")
        b+=("$("${reference[@]}")")
    done
    read -r amin amed <<<"$(stats "${a[@]}")"
    read -r bmin bmed <<<"$(stats "${b[@]}")"
    printf '%s: ours %.3f / %.3f s, reference %.3f / %.3f s (min / median of %d pairs), ratio %s / %s, target <= %s; load %s -> %s\n' \
        "$label" "$amin" "$amed" "$bmin" "$bmed" "$pairs" "$(ratio "$amin" "$bmin")" "$(ratio "$amed" "$bmed")" \
        "$target" "$load0" "$(load)"
}
maxrss() { "$@" | awk '/maxrss_kb/{print int($4/1024)}'; }

# The rows of the waits a person meets first, then the file operations under them (bench/cases/*.sh, sourced
# here with $driver, $bin, $work, $pairs and the helpers above).
for case in bench/cases/rekey.sh bench/cases/host.sh bench/cases/library.sh bench/cases/crypt.sh bench/cases/deploy.sh \
            bench/cases/ftp.sh; do
    source "$case"
done
exit 0
