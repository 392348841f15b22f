# The Office host as a person meets it, with the build's OfficeHost and add-in in a registry and home of their
# own: the host's start with the add-in registered against the same host without it (a shown host on the X
# display), and a 100 MB document opened from the add-in's road (the automation object's DoOpen, which the
# pane's Open button takes too: request to document open) from an encrypted library against its floor, the same
# document's open from a plain library and the two decipher passes that the encrypted one needs.
host_home="$work/host-home"
reg_addin="$work/registry-addin"
reg_plain="$work/registry-plain"
mkdir -p "$host_home" "$reg_addin" "$reg_plain"
if in_world "$host_home" "$reg_addin" "$bin/DossaraSetup" "$bin" >/dev/null 2>&1 &&
    in_world "$host_home" "$reg_plain" "$bin/OfficeHost" --register >/dev/null 2>&1 &&
    in_world "$host_home" "$reg_addin" "$driver" host-library "$bin" "$work/host-plain" "$work/host-locked" \
        "bench-lock" 100 >/dev/null 2>&1; then
    start_with() { in_world "$host_home" "$reg_addin" op_seconds "$driver" host-start "$bin"; }
    start_without() { in_world "$host_home" "$reg_plain" op_seconds "$driver" host-start "$bin"; }
    open_locked() { in_world "$host_home" "$reg_addin" op_seconds "$driver" host-open "$bin" 2 bench-lock; }
    open_plain() { in_world "$host_home" "$reg_addin" op_seconds "$driver" host-open "$bin" 1 ""; }
    decipher() { op_seconds "$driver" host-decipher 100; }
    # No design opens an encrypted document as fast as a plain one: its floor is a plain open and the two
    # decipher passes (the library's, the working copy's), each measured in the same pair; the row sets ours
    # against that sum and shows the plain open beside.
    locked=() plain=() floor=() passes=()
    load0=$(load)
    for ((i = 0; i < pairs; i++)); do
        locked+=("$(open_locked)")
        p=$(open_plain)
        d=$(decipher)
        plain+=("$p")
        passes+=("$d")
        floor+=("$(awk -v a="$p" -v b="$d" 'BEGIN{printf "%.4f", a + b}')")
    done
    read -r lmin lmed <<<"$(stats "${locked[@]}")"
    read -r fmin fmed <<<"$(stats "${floor[@]}")"
    read -r pmin pmed <<<"$(stats "${plain[@]}")"
    read -r dmin dmed <<<"$(stats "${passes[@]}")"
    printf '%s: ours %.3f / %.3f s, floor %.3f / %.3f s (min / median of %d), ratio %s / %s, target <= 1.05; the floor is a plain open %.3f / %.3f s and the two decipher passes %.3f / %.3f s; ours against the plain open %s / %s; load %s -> %s\n' \
        "Encrypted library document of 100 MB opened, against its floor" "$lmin" "$lmed" "$fmin" "$fmed" "$pairs" \
        "$(ratio "$lmin" "$fmin")" "$(ratio "$lmed" "$fmed")" "$pmin" "$pmed" "$dmin" "$dmed" \
        "$(ratio "$lmin" "$pmin")" "$(ratio "$lmed" "$pmed")" "$load0" "$(load)"
    row "Word host start with the add-in, against the same host without it (X display)" 1.05 start_with -- start_without
else
    echo "Host rows: the host could not be set up (DossaraSetup, OfficeHost --register or the libraries)"
fi
rm -rf "$host_home" "$reg_addin" "$reg_plain" "$work/host-plain" "$work/host-locked"
