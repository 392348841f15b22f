#!/usr/bin/env bash
# Builds the program folder build/bin/ (not the tests), installs it for this user (Office host and add-in
# registration, the installation values, a Start-menu entry; running it again changes nothing) and starts the
# launcher when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
# The launcher is a window: without a desktop session say so now, not after the build.
platform=${QT_QPA_PLATFORM:-}
platform=${platform%%[;:]*}
case "$platform" in
    "") [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] ;;
    xcb) [ -n "${DISPLAY:-}" ] ;;
    wayland*) [ -n "${WAYLAND_DISPLAY:-}" ] ;;
    *) true ;;
esac || {
    echo "The launcher needs a desktop session (no DISPLAY or WAYLAND_DISPLAY is set); without one, try it under a virtual display: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
}
bash scripts/build.sh deliverables
bin=${BUILD_DIR:-build}/bin
"$bin/DossaraSetup" "$bin"
if [ -x "$bin/Dossaros.exe" ]; then
    exec "$bin/Dossaros.exe" "$@"
fi
echo "The program folder $bin holds:"
ls -1 "$bin"
