# Library storage on a generated local library of 20,000 documents in 2,000 folders (200 folders of 9
# subfolders, 10 documents in each), against find over the same tree. Ours is the best time of the operation
# itself (op_seconds, best of 4 runs inside one process), find's the best wall time of 3.
lib_root="$work/library"
/usr/bin/python3 - "$lib_root" <<'PY'
import os, sys
root = sys.argv[1]
exts = [".doc", ".xls", ".ppt", ".docx", ".xlsx", ".pptx", ".pdf", ".dat", ".xml", ".dot"]
for a in range(200):
    top = os.path.join(root, "Folder %03d" % a)
    for folder in [top] + [os.path.join(top, "Sub %d" % b) for b in range(9)]:
        os.makedirs(folder, exist_ok=True)
        for d in range(10):
            open(os.path.join(folder, "Document %02d%s" % (d, exts[d])), "w").close()
PY
op() { "$driver" "$@" 2>/dev/null | awk '/op_seconds/{print $2}'; }
find_all=$(best find "$lib_root")
find_files=$(best find "$lib_root" -type f)
load_tree=$(op library-load-tree "$lib_root" 4)
lib_size=$(op library-size "$lib_root" 4)
nodes=$("$driver" library-load-tree "$lib_root" 2>/dev/null | awk '/nodes/{print $2}')
docs=$("$driver" library-size "$lib_root" 2>/dev/null | awk '/documents/{print $2}')
echo "TLibraryBO.LoadTree 20,000 documents: ${load_tree}s ($nodes nodes), find: ${find_all}s, ratio $(ratio "$load_tree" "$find_all") (target <= 3)"
echo "TLibraryBO.getLibSize 20,000 documents: ${lib_size}s ($docs documents), find -type f: ${find_files}s, ratio $(ratio "$lib_size" "$find_files") (target <= 1.5)"
rm -rf "$lib_root"
