// The reader of an FTP server's folder listing: a LIST or MLSD answer in UTF-8 or the code page, as any server may
// send it. It must end with entries of a name each, whatever the lines hold.
#include "inet/FtpListing.h"

#include <QDateTime>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool mlsd = data[0] & 1;
    const bool utf8 = data[0] & 2;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    static const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    for (const inet::FindData& entry : inet::parseListing(body, mlsd, now, utf8)) {
        if (entry.fileName.isEmpty()) {
            std::fprintf(stderr, "an entry without a name\n");
            std::abort();
        }
    }
    return 0;
}
