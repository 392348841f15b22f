# The Office host as a person meets it, with the build's OfficeHost and add-in in a registry and home of their
# own: the host's start with the add-in registered against the same host without it (a shown host on the X
# display), and a 100 MB document opened from the add-in's road (the automation object's DoOpen, which the
# pane's Open button takes too: request to document open) from an encrypted library against the same document
# from a plain library.
host_home="$work/host-home"
reg_addin="$work/registry-addin"
reg_plain="$work/registry-plain"
mkdir -p "$host_home" "$reg_addin" "$reg_plain"
if HOME="$host_home" WIN_REGISTRY_ROOT="$reg_addin" "$bin/DossaraSetup" "$bin" >/dev/null 2>&1 &&
    HOME="$host_home" WIN_REGISTRY_ROOT="$reg_plain" "$bin/OfficeHost" --register >/dev/null 2>&1 &&
    HOME="$host_home" "$driver" host-library "$bin" "$work/host-plain" "$work/host-locked" "bench-lock" 100 \
        >/dev/null 2>&1; then
    start_with() { HOME="$host_home" WIN_REGISTRY_ROOT="$reg_addin" op_seconds "$driver" host-start "$bin"; }
    start_without() { HOME="$host_home" WIN_REGISTRY_ROOT="$reg_plain" op_seconds "$driver" host-start "$bin"; }
    open_locked() { HOME="$host_home" WIN_REGISTRY_ROOT="$reg_addin" op_seconds "$driver" host-open "$bin" 2 bench-lock; }
    open_plain() { HOME="$host_home" WIN_REGISTRY_ROOT="$reg_addin" op_seconds "$driver" host-open "$bin" 1 ""; }
    row "Encrypted library document of 100 MB opened, against the same from a plain library" 1.2 open_locked -- open_plain
    row "Word host start with the add-in, against the same host without it (X display)" 1.05 start_with -- start_without
else
    echo "Host rows: the host could not be set up (DossaraSetup, OfficeHost --register or the libraries)"
fi
rm -rf "$host_home" "$reg_addin" "$reg_plain" "$work/host-plain" "$work/host-locked"
