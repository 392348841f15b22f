# Lock-password change between two non-empty passwords over a local library of 2,000 encrypted documents of
# 50 KB in 20 folders, each change as the Password button makes it (journal, trailers, flush of the file system,
# record: nothing is left to do afterwards), against copying the same tree with cp -r and then sync: both end
# with their writes on the disk.
rekey_root="$work/rekey-library"
"$driver" rekey-make "$rekey_root" 2000 50 >/dev/null 2>&1
sync
rekey_change() { op_seconds "$driver" rekey-change "$rekey_root" "$work/rekey-data"; }
copy_sync() {
    rm -rf "$work/rekey-copy"
    seconds sh -c 'cp -r "$0" "$1" && sync' "$rekey_root" "$work/rekey-copy"
}
row "Lock-password change, 2,000 documents of 50 KB, against cp -r + sync" 0.5 rekey_change -- copy_sync
# The same change against the work it needs at its least (each document opened once, its end read and written
# back in place, the journal flushed first, one flush of the file system), done plainly.
same_work() { op_seconds "$driver" rekey-reference "$rekey_root" "$work/rekey-journal"; }
row "Lock-password change, 2,000 documents of 50 KB, against the same work done plainly" 1.0 rekey_change -- same_work
rm -rf "$rekey_root" "$work/rekey-copy" "$work/rekey-data" "$work/rekey-journal"
