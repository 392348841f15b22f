/*
 * Builds once the table of the module's FTP functions that the loader fetches by name; it is
 * static, so its address stays valid, and its entries are positional, so they must follow the
 * field order of FtpFunctions.
 */
#include "FtpModule.h"

const inet::FtpFunctions* dossaraFtpFunctions()
{
    using namespace inet;
    static const FtpFunctions functions{
        sizeof(FtpFunctions),
        &InternetOpen,
        &InternetConnect,
        &InternetCloseHandle,
        &FtpDeleteFile,
        &FtpCreateDirectory,
        &FtpRemoveDirectory,
        &FtpRenameFile,
        &FtpSetCurrentDirectory,
        &FtpGetCurrentDirectory,
        &FtpGetFile,
        &FtpPutFile,
        &FtpOpenFile,
        &InternetWriteFile,
        &FtpFindFirstFile,
        &InternetFindNextFile,
        &InternetGetLastResponseInfo,
        &setCallTrace,
        &openHandleCount,
        &limits,
        &setLimits,
        &FtpGetFileEnd,
    };
    return &functions;
}
