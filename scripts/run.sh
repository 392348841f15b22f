#!/usr/bin/env bash
# Builds the program folder build/bin/ (not the tests), installs it for this user (Office host and add-in
# registration, the installation values, a Start-menu entry; running it again changes nothing) and starts the
# launcher when it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh deliverables
bin=${BUILD_DIR:-build}/bin
"$bin/DossaraSetup" "$bin"
if [ -x "$bin/Dossaros.exe" ]; then
    exec "$bin/Dossaros.exe" "$@"
fi
echo "The program folder $bin holds:"
ls -1 "$bin"
