#pragma once

#include "inet/FtpApi.h"

// How the FTP module hands its functions to the programs: one table, asked for by name once the module is
// loaded (inet/FtpApi.h's functions in the programs are the loader's, which load it on the first call).
namespace inet {

struct FtpFunctions
{
    size_t size; // sizeof(FtpFunctions) of the module's build: a module of another build is refused
    decltype(&InternetOpen) internetOpen;
    decltype(&InternetConnect) internetConnect;
    decltype(&InternetCloseHandle) internetCloseHandle;
    decltype(&FtpDeleteFile) ftpDeleteFile;
    decltype(&FtpCreateDirectory) ftpCreateDirectory;
    decltype(&FtpRemoveDirectory) ftpRemoveDirectory;
    decltype(&FtpRenameFile) ftpRenameFile;
    decltype(&FtpSetCurrentDirectory) ftpSetCurrentDirectory;
    decltype(&FtpGetCurrentDirectory) ftpGetCurrentDirectory;
    decltype(&FtpGetFile) ftpGetFile;
    decltype(&FtpPutFile) ftpPutFile;
    decltype(&FtpOpenFile) ftpOpenFile;
    decltype(&InternetWriteFile) internetWriteFile;
    decltype(&FtpFindFirstFile) ftpFindFirstFile;
    decltype(&InternetFindNextFile) internetFindNextFile;
    decltype(&InternetGetLastResponseInfo) internetGetLastResponseInfo;
    decltype(&inet::setCallTrace) callTrace;
    decltype(&inet::openHandleCount) handleCount;
    decltype(&inet::limits) limits;
    decltype(&inet::setLimits) setLimits;
    decltype(&FtpGetFileEnd) ftpGetFileEnd;
};

// The module's file name, found as the loading program's own libraries are (beside it, in the program folder).
inline constexpr const char* kFtpModuleFile = "libplatform_inet.so";
inline constexpr const char* kFtpFunctionsEntry = "dossaraFtpFunctions";

} // namespace inet

extern "C" INET_EXPORT const inet::FtpFunctions* dossaraFtpFunctions();
