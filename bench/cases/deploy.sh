# Deploy of a 100 MB document into a viewer, against cp + sync of the document. Deploy's one PBKDF2 run is what
# an empty document costs it (timed in the same pair, both including the start of the process): the row takes
# it off, so its target holds ours <= 1.5 x the reference plus that run.
[ -f "$work/100mb.bin" ] || head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/100mb.bin"
: >"$work/empty.doc"
deploy_seconds() { # the wall time of Deploy packing $1 into $2
    seconds sh -c 'printf "<s>%s</s><e>%s</e><o>pw</o><a>%s/</a><k>word</k><v>False</v><t>doc</t><p>1111</p>" "$0" "$1" "$2" |
                   "$2/Deploy.exe" -' "$1" "$2" "$bin"
}
deploy_less_derivation() {
    local whole empty
    whole=$(deploy_seconds "$work/100mb.bin" "$work/Doc.exe")
    empty=$(deploy_seconds "$work/empty.doc" "$work/Empty.exe")
    awk -v a="$whole" -v b="$empty" 'BEGIN{printf "%.4f", a - b}'
}
row "Deploy 100 MB less Deploy of an empty document (its one PBKDF2 run), against cp + sync" 1.5 \
    deploy_less_derivation -- seconds sh -c 'cp "$0" "$1" && sync "$1"' "$work/100mb.bin" "$work/ref.bin"
row "Deploy 100 MB whole, against cp + sync" "1.5 + PBKDF2" \
    deploy_seconds "$work/100mb.bin" "$work/Doc.exe" -- seconds sh -c 'cp "$0" "$1" && sync "$1"' "$work/100mb.bin" "$work/ref.bin"
rm -f "$work/Doc.exe" "$work/Empty.exe" "$work/empty.doc" "$work/ref.bin"
