# Encrypted library document on the 100 MB file of run.sh: encryption and decryption cost one RC4 pass of the
# body, so they are compared with the openssl RC4 reference ($ref); a re-key copies the body as it is, so it is
# compared with cp (and with cp, sync and mv, the replacement it makes). Peak memory must not grow with the
# document: measured at 1 MB and at 100 MB.
crypt_enc=$(best "$driver" crypt-encrypt-file "$work/100mb.bin" "$work/crypt.bin")
echo "TCryptBO.EncryptFile 100 MB: ${crypt_enc}s, openssl enc -rc4: ${ref}s, ratio $(ratio "$crypt_enc" "$ref") (target <= 1.1)"
crypt_dec=$(best "$driver" crypt-decrypt-file "$work/crypt.bin" "$work/plain.bin")
echo "TCryptBO.DecryptFile 100 MB: ${crypt_dec}s, openssl enc -rc4: ${ref}s, ratio $(ratio "$crypt_dec" "$ref") (target <= 1.1)"
cmp -s "$work/100mb.bin" "$work/plain.bin" || echo "TCryptBO.DecryptFile: round trip DIFFERS"
crypt_cp=$(best cp "$work/crypt.bin" "$work/copy.bin")
crypt_rekey=$(best "$driver" crypt-change-password "$work/crypt.bin")
echo "TCryptBO.ChangeCryptPassword 100 MB: ${crypt_rekey}s, cp: ${crypt_cp}s, ratio $(ratio "$crypt_rekey" "$crypt_cp") (target <= 1.5)"
# A re-key replaces the file safely: written beside it, flushed to disk, renamed over it. The same steps with
# the shell's tools show what that costs apart from our own work.
crypt_safe=$(best sh -c 'cp "$1" "$1.new" && sync "$1.new" && mv "$1.new" "$1"' sh "$work/copy.bin")
echo "TCryptBO.ChangeCryptPassword 100 MB: ${crypt_rekey}s, cp + sync + mv over it: ${crypt_safe}s, ratio $(ratio "$crypt_rekey" "$crypt_safe")"
"$driver" crypt-change-password "$work/crypt.bin" >/dev/null || echo "TCryptBO.ChangeCryptPassword: FAILED"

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
      "$work"/c100.bin "$work"/p1.bin "$work"/p100.bin
