#pragma once

#include <QtGlobal>

// The error numbers of the whole system, in one place: every module takes its numbers from here, so that two
// different errors never share a number. Numbers that callers, the automation peers or stored texts rely on keep
// the values the platforms give them; the system's own errors lie in the application range above kObjectError.
namespace win {

// The first number of the range that applications use for their own errors.
inline constexpr qint32 kObjectError = static_cast<qint32>(0x80040000u);

// Errors of the automation run time.
inline constexpr qint32 kErrInvalidArgument = 5;         // invalid procedure call or argument
inline constexpr qint32 kErrOverflow = 6;                // a number that does not fit its type
inline constexpr qint32 kErrSubscriptOutOfRange = 9;
inline constexpr qint32 kErrTypeMismatch = 13;           // a value that cannot be converted or cross processes
inline constexpr qint32 kErrDllLoad = 48;                // a library that cannot be loaded
inline constexpr qint32 kErrBadFileName = 52;            // a file name or number that cannot be used
inline constexpr qint32 kErrFileNotFound = 53;
inline constexpr qint32 kErrFileExists = 58;
inline constexpr qint32 kErrPermissionDenied = 70;
inline constexpr qint32 kErrPathFileAccess = 75;         // a file that cannot be opened, read, written or renamed
inline constexpr qint32 kErrPathNotFound = 76;
inline constexpr qint32 kErrObjectNotSet = 91;           // a call on Nothing
inline constexpr qint32 kErrDamagedFile = 321;           // a configuration file that does not decode as a whole
inline constexpr qint32 kErrResourceNotFound = 326;
inline constexpr qint32 kErrCannotCreateObject = 429;    // no such class, or its server cannot be started
inline constexpr qint32 kErrMemberNotFound = 438;
inline constexpr qint32 kErrNamedArgumentNotFound = 448;
inline constexpr qint32 kErrArgumentCount = 450;         // wrong number of arguments, or a property not assignable
inline constexpr qint32 kErrDuplicateKey = 457;          // a key already in the collection
inline constexpr qint32 kErrServerUnavailable = 462;     // the process that owns the object has ended

// Errors of the Office applications' object models.
inline constexpr qint32 kErrOfficeCommandFailed = 1004; // a call that cannot be carried out
inline constexpr qint32 kErrWordNoDocument = 4248;
inline constexpr qint32 kErrWordFileNotFound = 5174;
inline constexpr qint32 kErrWordBadPassword = 5408;
inline constexpr qint32 kErrPowerPointFailed = static_cast<qint32>(0x80004005u);

// Errors of the list and tree controls.
inline constexpr qint32 kErrIndexOutOfBounds = 35600;
inline constexpr qint32 kErrElementNotFound = 35601;
inline constexpr qint32 kErrKeyNotUnique = 35602;
inline constexpr qint32 kErrNodeRemoved = 35605;

// Errors of the object bus.
inline constexpr qint32 kErrObjectDisconnected = static_cast<qint32>(0x80010108u); // the object is gone
inline constexpr qint32 kErrCallFailed = static_cast<qint32>(0x80020009u); // the callee failed otherwise

// The system's own errors.
inline constexpr qint32 kErrRc4SourceMissing = kObjectError;          // the file to encipher does not exist
inline constexpr qint32 kErrChangedElsewhere = kObjectError + 0x201;  // a save that meets another program's change
inline constexpr qint32 kErrUnstorableValue = kObjectError + 0x202;   // a value the configuration cannot read back
inline constexpr qint32 kErrWriteBack = kObjectError + 0x301;         // a working copy not written into its library
inline constexpr qint32 kErrCopiesKept = kObjectError + 0x302;        // FTP uploads that failed, their copies kept
inline constexpr qint32 kErrNoFtpClient = kObjectError + 0x303;       // an FTP library without a client
inline constexpr qint32 kErrFtpListing = kObjectError + 0x304;        // a folder listing the server never finished
inline constexpr qint32 kErrCryptoFailed = kObjectError + 0x401;      // the cryptographic library failed

} // namespace win
