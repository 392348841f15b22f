/*
 * Collects every error number the system defines across its classes and checks that no two are
 * equal, so a caller matching on a number never mistakes one failure for another.
 */
#include "TConfigBO.h"
#include "TConfigVO.h"
#include "TLibraryFtpBO.h"
#include "TMemoryBO.h"
#include "clsRC4.h"

#include <QHash>
#include <gtest/gtest.h>

// Callers tell the system's errors apart by number: no two of them may share one.
TEST(ErrorNumbers, TheSystemsOwnErrorsHaveNumbersOfTheirOwn)
{
    const std::pair<const char*, qint32> errors[] = {
        {"RC4 source missing", clsRC4::kSourceMissingNumber},
        {"configuration file damaged", TConfigBO::kErrDamagedFile},
        {"configuration changed elsewhere", TConfigBO::kErrChangedElsewhere},
        {"configuration value unstorable", TConfigBO::kErrUnstorableValue},
        {"library number overflow", TConfigVO::kOverflowNumber},
        {"working copy not written back", TMemoryBO::kErrWriteBack},
        {"working copy key taken", TMemoryBO::kErrDuplicateKey},
        {"FTP copies kept", TLibraryFtpBO::kErrCopiesKept},
        {"no FTP client", win::kErrNoFtpClient},
        {"cryptographic library failed", win::kErrCryptoFailed},
    };
    QHash<qint32, const char*> seen;
    // seen maps each number to the first error that took it, so a clash names both errors.
    for (const auto& [what, number] : errors) {
        EXPECT_FALSE(seen.contains(number)) << what << " shares " << number << " with " << seen.value(number);
        seen.insert(number, what);
    }
}
