# RC4 and the encrypted library document on a 100 MB file. clsRC4 writes without a flush, against openssl's
# RC4; TCryptBO's writes are flushed to the disk before they take the target's place, against openssl's RC4
# followed by sync of its output; a whole re-key of one document (ChangeCryptPassword, the road of a document
# whose changing trailer bytes cross a page) against cp, sync and mv over it. Peak memory must not grow with
# the document: measured at 1 MB and at 100 MB (and at 1 GB for clsRC4 when BENCH_LARGE=1, the default).
head -c $((100 * 1024 * 1024)) /dev/urandom >"$work/100mb.bin"
openssl_rc4() {
    seconds openssl enc -rc4 -provider legacy -provider default -nosalt -K 0102030405060708 \
        -in "$work/100mb.bin" -out "$work/ref.bin"
}
openssl_rc4_sync() {
    seconds sh -c 'openssl enc -rc4 -provider legacy -provider default -nosalt -K 0102030405060708 -in "$0" -out "$1" && sync "$1"' \
        "$work/100mb.bin" "$work/ref.bin"
}
row "clsRC4.EncryptFile 100 MB, against openssl enc -rc4" 1.0 \
    seconds "$driver" rc4-encrypt-file "$work/100mb.bin" "$work/ours.bin" -- openssl_rc4
row "TCryptBO.EncryptFile 100 MB, against openssl enc -rc4 + sync" 1.1 \
    seconds "$driver" crypt-encrypt-file "$work/100mb.bin" "$work/crypt.bin" -- openssl_rc4_sync
row "TCryptBO.DecryptFile 100 MB, against openssl enc -rc4 + sync" 1.1 \
    seconds "$driver" crypt-decrypt-file "$work/crypt.bin" "$work/plain.bin" -- openssl_rc4_sync
cmp -s "$work/100mb.bin" "$work/plain.bin" || echo "TCryptBO.DecryptFile: round trip DIFFERS"
cp "$work/crypt.bin" "$work/copy.bin"
row "TCryptBO.ChangeCryptPassword 100 MB rewritten whole, against cp + sync + mv over it" 1.5 \
    seconds "$driver" crypt-change-password "$work/crypt.bin" -- \
    seconds sh -c 'cp "$1" "$1.new" && sync "$1.new" && mv "$1.new" "$1"' sh "$work/copy.bin"
"$driver" crypt-change-password "$work/crypt.bin" >/dev/null || echo "TCryptBO.ChangeCryptPassword: FAILED"

if [ "${BENCH_LARGE:-1}" = 1 ]; then
    head -c $((1024 * 1024 * 1024)) /dev/zero >"$work/1gb.bin"
    echo "clsRC4.EncryptFile 1 GB peak memory: $(maxrss "$driver" rc4-encrypt-file "$work/1gb.bin" "$work/1gb.out") MB (target <= 64)"
    rm -f "$work/1gb.bin" "$work/1gb.out"
fi
head -c $((1024 * 1024)) "$work/100mb.bin" >"$work/1mb.bin"
"$driver" crypt-encrypt-file "$work/1mb.bin" "$work/crypt1.bin" >/dev/null
for task in encrypt decrypt rekey; do
    case $task in
        encrypt) small=(crypt-encrypt-file "$work/1mb.bin" "$work/c1.bin"); large=(crypt-encrypt-file "$work/100mb.bin" "$work/c100.bin") ;;
        decrypt) small=(crypt-decrypt-file "$work/crypt1.bin" "$work/p1.bin"); large=(crypt-decrypt-file "$work/crypt.bin" "$work/p100.bin") ;;
        rekey) small=(crypt-change-password "$work/crypt1.bin"); large=(crypt-change-password "$work/crypt.bin") ;;
    esac
    echo "TCryptBO ${task} peak memory: 1 MB $(maxrss "$driver" "${small[@]}") MB, 100 MB $(maxrss "$driver" "${large[@]}") MB (must not grow)"
done
rm -f "$work"/crypt.bin "$work"/plain.bin "$work"/copy.bin "$work"/1mb.bin "$work"/crypt1.bin "$work"/c1.bin \
      "$work"/c100.bin "$work"/p1.bin "$work"/p100.bin "$work"/ref.bin "$work"/ours.bin
