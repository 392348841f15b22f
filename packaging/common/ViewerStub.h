#pragma once

#include <QByteArray>
#include <QString>

// The shipped viewer stubs: each carries placeholder data resources MYFILE and MYPROPERTY in this language,
// "Test" and a 0 byte each, beside which a packaged copy gets its own entries.
namespace ViewerStub {

constexpr quint16 kPlaceholderLanguage = 2052;
inline QByteArray placeholder()
{
    return QByteArray("Test", 5);
}
// Empty when path is a viewer stub as shipped (a program image carrying both placeholders); else why not.
QString whyNotAStub(const QString& path);

} // namespace ViewerStub
