// The readers of the tag texts that come from files: lib.dat and list.dat (the configuration and the library
// list) and an encrypted document's trailer, once deciphered, in the code page or as UTF-8.
#include "ConfigText.h"
#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "TCryptVO.h"
#include "win/CodePage.h"
#include "win/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString text = data[0] & 1 ? QString::fromUtf8(bytes) : win::fromAnsi(bytes);

    // The files' readers parse only a whole text, but a reader must not fail on any.
    (void)TConfigVO::isWholeConfigText(text);
    (void)TConfigVO::isWholeLibListText(text);
    TConfigVO config;
    config.parseXml(text);
    config.parseLibXml(text);
    try {
        configtext::checkReadsBack(config);
    } catch (const win::Error&) {
    }
    (void)config.toXml();
    (void)config.toLibXml();

    TConfigLibVO library;
    library.parseXml(text);
    (void)library.toXml();

    TCryptVO trailer;
    trailer.parseXml(text);
    (void)trailer.toXml();
    return 0;
}
