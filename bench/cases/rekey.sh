# Lock-password change over a local library of 2,000 encrypted documents of 50 KB in 20 folders, against copying
# the same tree with cp -r followed by sync. Ours is the best of 3 changes inside one process (each re-keys
# every document, back and forth between two passwords), cp's the best wall time of 3.
rekey_root="$work/rekey-library"
"$driver" rekey-make "$rekey_root" 2000 50 >/dev/null 2>&1
sync
rekey_out=$("$driver" rekey-library "$rekey_root" 3 2>/dev/null)
rekey=$(echo "$rekey_out" | awk '/op_seconds/{print $2}')
cleanup=$(echo "$rekey_out" | awk '/cleanup_seconds/{print $2}')
copy_sync=$(best bash -c 'd=$(mktemp -d -p "$0") && cp -r "$1" "$d/copy" && sync' "$work" "$rekey_root")
echo "Lock-password change 2,000 documents of 50 KB: ${rekey}s, cp -r + sync: ${copy_sync}s, ratio $(ratio "$rekey" "$copy_sync") (target <= 1.5); the replaced contents were freed in the background, ${cleanup}s more after the last change"
rm -rf "$rekey_root" "$work"/tmp.*
