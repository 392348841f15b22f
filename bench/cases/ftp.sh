# FTP transfers of a 50 MB file through CFtp against the curl command line, both on one pyftpdlib server on
# loopback that this script starts, both in active mode. At this size the programs' start-up weighs as much as
# the transfer (the driver loads Qt), so the rows compare the operations alone: the driver's own time of the
# task (connect, log in, transfer; the FTP module loaded before, as curl's libraries are) against curl's own total
# time (-w %{time_total}). An upload never writes over the document: it goes to a temporary name and is renamed
# over it, so curl does the same (-Q RNFR/RNTO). CFtp uploads in blocks of 100 bytes with a pass of the message
# loop after each; curl hands over what it reads.
ftp_home="$work/ftphome"
mkdir -p "$ftp_home"
cat >"$work/ftp.json" <<JSON
{"home": "$ftp_home", "user": "bench", "password": "bench-pass"}
JSON
/usr/bin/python3 tests/support/ftp_server.py "$work/ftp.json" >"$work/ftp.port" &
ftp_pid=$!
for _ in $(seq 50); do [ -s "$work/ftp.port" ] && break; sleep 0.1; done
ftp_server="127.0.0.1:$(head -1 "$work/ftp.port")"
head -c $((50 * 1024 * 1024)) /dev/urandom >"$work/50mb.bin"
cp "$work/50mb.bin" "$ftp_home/down.bin"

task_time() { op_seconds "$driver" "$@"; }
curl_time() { curl -s -P - -u bench:bench-pass -w '%{time_total}' "$@"; }

row "CFtp.downloadFile 50 MB, against curl (the operations' own times)" 1.1 \
    task_time ftp-download "$ftp_server" bench bench-pass '\down.bin' "$work/ours-down.bin" -- \
    curl_time "ftp://$ftp_server/down.bin" -o "$work/curl-down.bin"
cmp -s "$work/50mb.bin" "$work/ours-down.bin" || echo "CFtp.downloadFile: content DIFFERS"

curl -s -P - -u bench:bench-pass -T "$work/50mb.bin" "ftp://$ftp_server/curl-up.bin" -o /dev/null
"$driver" ftp-upload "$ftp_server" bench bench-pass "$work/50mb.bin" '\ours-up.bin' >/dev/null
row "CFtp.UploadSharedFile 50 MB over an existing file, against curl uploading beside and renaming over" 1.2 \
    task_time ftp-upload "$ftp_server" bench bench-pass "$work/50mb.bin" '\ours-up.bin' -- \
    curl_time -T "$work/50mb.bin" -Q '-RNFR /~$curl-up.tmp' -Q '-RNTO /curl-up.bin' "ftp://$ftp_server/~%24curl-up.tmp"
cmp -s "$work/50mb.bin" "$ftp_home/ours-up.bin" || echo "CFtp.UploadSharedFile: content DIFFERS"

kill "$ftp_pid" 2>/dev/null
wait "$ftp_pid" 2>/dev/null || true
rm -rf "$ftp_home" "$work"/50mb.bin "$work"/curl-down.bin "$work"/ours-down.bin "$work"/ftp.json "$work"/ftp.port
