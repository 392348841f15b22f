# The pane's tree over a generated local library of 100,000 documents in 500 folders (100 folders of 4
# subfolders, 200 documents of mixed kinds in each), against find over the same tree. Each of our runs is a new
# process that shows the tree and fills it once, painted at its end: the first fill a person waits for. The
# memory the fill adds is given per document. The document count is compared with find -type f.
lib_root="$work/library"
/usr/bin/python3 - "$lib_root" <<'PY'
import os, sys
root = sys.argv[1]
exts = [".doc", ".xls", ".ppt", ".docx", ".xlsx", ".pptx", ".pdf", ".dat", ".xml", ".dot"]
for a in range(100):
    top = os.path.join(root, "Folder %03d" % a)
    for folder in [top] + [os.path.join(top, "Sub %d" % b) for b in range(4)]:
        os.makedirs(folder, exist_ok=True)
        for d in range(200):
            open(os.path.join(folder, "Document %03d%s" % (d, exts[d % len(exts)])), "w").close()
PY
first_fill() { op_seconds "$driver" library-first-fill "$lib_root"; }
lib_size() { op_seconds "$driver" library-size "$lib_root"; }
row "Tree fill, 100,000 documents in 500 folders, against find" 2 first_fill -- seconds find "$lib_root"
fill_memory=$("$driver" library-first-fill "$lib_root" 2>/dev/null | awk '/kb_per_document/{print $2}')
echo "Tree fill memory: ${fill_memory} KB per document, target <= 0.3"
row "TLibraryBO.getLibSize, 100,000 documents, against find -type f" 1.5 lib_size -- seconds find "$lib_root" -type f
rm -rf "$lib_root"
