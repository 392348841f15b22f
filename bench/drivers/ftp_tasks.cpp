#include "CFtp.h"
#include "Tasks.h"

#include <QFileInfo>

// ftp-download <server> <user> <password> <tree path> <local file>
static TaskRegistration ftpDownload("ftp-download", [](const QStringList& args) {
    CFtp ftp;
    if (!ftp.connect(args.value(0), args.value(1), args.value(2), QString()))
        return 1;
    ftp.downloadFile(args.value(4), args.value(3));
    ftp.disconnect();
    return QFileInfo::exists(args.value(4)) ? 0 : 1;
});

// ftp-upload <server> <user> <password> <local file> <tree path>
static TaskRegistration ftpUpload("ftp-upload", [](const QStringList& args) {
    CFtp ftp;
    if (!ftp.connect(args.value(0), args.value(1), args.value(2), QString()))
        return 1;
    const bool stored = ftp.UploadSharedFile(args.value(3), args.value(4));
    ftp.disconnect();
    return stored ? 0 : 1;
});
