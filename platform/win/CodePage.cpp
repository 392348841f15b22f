#include "CodePage.h"

#include <QMutex>
#include <array>
#include <atomic>
#include <iconv.h>

namespace win {
namespace {

// 0x80..0x9F of windows-1252; bytes the code page leaves undefined map to the C1 control of the same number,
// as the platform's converter does, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QByteArray g_codePage = "windows-1252";
QMutex g_mutex;
// Whether g_codePage is windows-1252, the usual case: converted without taking the lock or the name, as a lock
// change converts a few short texts of every document, on several threads.
std::atomic<bool> g_cp1252{true};

bool isCp1252(const QByteArray& name)
{
    const QByteArray n = name.toLower();
    return n == "windows-1252" || n == "cp1252" || n == "1252";
}

char encode1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// One code unit at a time through iconv, so that an unmappable character becomes exactly one "?".
QByteArray iconvEncode(const QString& text, const QByteArray& codePage)
{
    iconv_t cd = iconv_open(codePage.constData(), "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray(text.size(), '?');
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        char16_t unit = ch.unicode();
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char buf[8];
        char* inp = in;
        char* outp = buf;
        size_t inLeft = 2, outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<size_t>(-1) || outp - buf != 1)
            out.append('?');
        else
            out.append(buf[0]);
    }
    iconv_close(cd);
    return out;
}

QString iconvDecode(const QByteArray& bytes, const QByteArray& codePage)
{
    iconv_t cd = iconv_open("UTF-16LE", codePage.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        char in[1] = {b};
        char buf[8];
        char* inp = in;
        char* outp = buf;
        size_t inLeft = 1, outLeft = sizeof buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r == static_cast<size_t>(-1) || outp - buf != 2)
            out.append(QChar('?'));
        else
            out.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(buf[0]) |
                                                   (static_cast<unsigned char>(buf[1]) << 8))));
    }
    iconv_close(cd);
    return out;
}

} // namespace

void setAnsiCodePage(const QByteArray& name)
{
    QMutexLocker lock(&g_mutex);
    g_codePage = name.isEmpty() ? QByteArray("windows-1252") : name;
    g_cp1252.store(isCp1252(g_codePage), std::memory_order_release);
}

QByteArray ansiCodePage()
{
    QMutexLocker lock(&g_mutex);
    return g_codePage;
}

QByteArray toAnsi(const QString& text)
{
    if (!g_cp1252.load(std::memory_order_acquire))
        return iconvEncode(text, ansiCodePage());
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = encode1252(text.at(i).unicode());
    return out;
}

QString fromAnsi(const QByteArray& bytes)
{
    if (!g_cp1252.load(std::memory_order_acquire))
        return iconvDecode(bytes, ansiCodePage());
    QString out(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out[i] = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

} // namespace win
