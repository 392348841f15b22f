# FTP transfers of a 50 MB file through CFtp against the curl command line, both on one pyftpdlib server on
# loopback that this script starts, both in active mode. At this size the programs' start-up weighs as much as
# the transfer (the driver loads Qt), so the ratio compares the operation alone: the driver's own time of the
# task (connect, log in, transfer) against curl's own total time (-w %{time_total}), best of 3 each. Wall times
# of both programs, start-up included, are shown beside. An upload never writes over the document: it goes to a
# temporary name and is renamed over it, and the server then frees the old 50 MB file; the upload is therefore
# also compared with curl doing the same (-Q RNFR/RNTO after the transfer).
ftp_home="$work/ftphome"
mkdir -p "$ftp_home"
cat >"$work/ftp.json" <<JSON
{"home": "$ftp_home", "user": "bench", "password": "bench-pass"}
JSON
/usr/bin/python3 tests/support/ftp_server.py "$work/ftp.json" >"$work/ftp.port" &
ftp_pid=$!
for _ in $(seq 50); do [ -s "$work/ftp.port" ] && break; sleep 0.1; done
ftp_server="127.0.0.1:$(head -1 "$work/ftp.port")"
head -c $((50 * 1024 * 1024)) "$work/100mb.bin" >"$work/50mb.bin"
cp "$work/50mb.bin" "$ftp_home/down.bin"

least() { # the smallest of three numbers that a command prints
    local least="" s
    for _ in 1 2 3; do
        s=$("$@")
        if [ -z "$least" ] || awk -v x="$s" -v y="$least" 'BEGIN{exit !(x<y)}'; then least=$s; fi
    done
    echo "$least"
}
task_time() { "$driver" "$@" | awk '/^seconds/{print $2}'; }
curl_time() { curl -s -P - -u bench:bench-pass -w '%{time_total}' "$@"; }

curl_down=$(least curl_time "ftp://$ftp_server/down.bin" -o "$work/curl-down.bin")
ours_down=$(least task_time ftp-download "$ftp_server" bench bench-pass '\down.bin' "$work/ours-down.bin")
cmp -s "$work/50mb.bin" "$work/ours-down.bin" || echo "CFtp.downloadFile: content DIFFERS"
wall_curl=$(best curl -s -P - -u bench:bench-pass "ftp://$ftp_server/down.bin" -o "$work/curl-down.bin")
wall_ours=$(best "$driver" ftp-download "$ftp_server" bench bench-pass '\down.bin' "$work/ours-down.bin")
echo "CFtp.downloadFile 50 MB: ${ours_down}s, curl: ${curl_down}s, ratio $(ratio "$ours_down" "$curl_down") (target <= 1.1); wall ${wall_ours}s against ${wall_curl}s"

curl -s -P - -u bench:bench-pass -T "$work/50mb.bin" "ftp://$ftp_server/curl-up.bin" -o /dev/null
"$driver" ftp-upload "$ftp_server" bench bench-pass "$work/50mb.bin" '\ours-up.bin' >/dev/null
curl_up=$(least curl_time -T "$work/50mb.bin" "ftp://$ftp_server/curl-up.bin")
curl_swap=$(least curl_time -T "$work/50mb.bin" -Q '-RNFR /~$curl-up.tmp' -Q '-RNTO /curl-up.bin' \
            "ftp://$ftp_server/~%24curl-up.tmp")
ours_up=$(least task_time ftp-upload "$ftp_server" bench bench-pass "$work/50mb.bin" '\ours-up.bin')
cmp -s "$work/50mb.bin" "$ftp_home/ours-up.bin" || echo "CFtp.UploadSharedFile: content DIFFERS"
wall_curl=$(best curl -s -P - -u bench:bench-pass -T "$work/50mb.bin" "ftp://$ftp_server/curl-up.bin")
wall_ours=$(best "$driver" ftp-upload "$ftp_server" bench bench-pass "$work/50mb.bin" '\ours-up.bin')
echo "CFtp.UploadSharedFile 50 MB over an existing file: ${ours_up}s, curl: ${curl_up}s, ratio $(ratio "$ours_up" "$curl_up") (target <= 1.5); curl uploading beside and renaming over: ${curl_swap}s, ratio $(ratio "$ours_up" "$curl_swap"); wall ${wall_ours}s against ${wall_curl}s"

kill "$ftp_pid" 2>/dev/null
wait "$ftp_pid" 2>/dev/null || true
rm -rf "$ftp_home" "$work"/50mb.bin "$work"/curl-down.bin "$work"/ours-down.bin "$work"/ftp.json "$work"/ftp.port
