/*
 * Registers rc4-encrypt-file, passing two paths and a key (default "benchmark key") to
 * clsRC4::EncryptFile.
 */
#include "Tasks.h"
#include "clsRC4.h"

static TaskRegistration rc4File("rc4-encrypt-file", [](const QStringList& args) {
    clsRC4 rc4;
    rc4.EncryptFile(args.value(0), args.value(1), args.value(2, "benchmark key"));
    return 0;
});
