// Build-time tool: writes the shipped lib.dat from its readable source, with the core's own record writer, code
// page and cipher, so that the file is exactly what the programs read.
//   make_libdat <source> <lib.dat>
// The settings of the output's folder (settings.ini, when present) apply, as they do for the programs there.

#include "Settings.h"
#include "TConfigVO.h"
#include "clsRC4.h"
#include "win/CodePage.h"
#include "win/MainGuard.h"
#include "win/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QStringList>
#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "make_libdat: %s\n", qPrintable(message));
    return 1;
}

// Sets one property by its name; false with a reason when the name or the value does not fit.
bool setProperty(TConfigVO& vo, const QString& name, const QString& value, QString* error)
{
    const QMetaObject* meta = vo.metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < QObject::staticMetaObject.propertyCount()) {
        *error = QStringLiteral("unknown property \"%1\"").arg(name);
        return false;
    }
    const QMetaProperty property = meta->property(index);
    QVariant converted;
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        if (value != QLatin1String("true") && value != QLatin1String("false")) {
            *error = QStringLiteral("%1 must be true or false, not \"%2\"").arg(name, value);
            return false;
        }
        converted = value == QLatin1String("true");
        break;
    case QMetaType::QString:
        converted = value;
        break;
    default: {
        bool ok = false;
        converted = value.toShort(&ok);
        if (!ok) {
            *error = QStringLiteral("%1 must be a number from -32768 to 32767, not \"%2\"").arg(name, value);
            return false;
        }
    }
    }
    if (!property.write(&vo, converted)) {
        *error = QStringLiteral("%1 cannot be set").arg(name);
        return false;
    }
    return true;
}

} // namespace

static int runMain(int argc, char** argv)
{
    if (argc != 3)
        return fail(QStringLiteral("usage: make_libdat <source> <lib.dat>"));
    const QString sourcePath = QString::fromLocal8Bit(argv[1]);
    const QString outputPath = QString::fromLocal8Bit(argv[2]);
    loadSettings(QFileInfo(outputPath).absolutePath());

    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("%1: %2").arg(sourcePath, source.errorString()));
    TConfigVO vo;
    // Left out of the source, the reminder is on, as it is for a lib.dat without the flag.
    vo.setIsRemindPassword(true);
    int lineNumber = 0;
    for (const QString& raw : QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'))) {
        ++lineNumber;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        QString error;
        if (eq < 0)
            error = QStringLiteral("expected \"name = value\"");
        else
            setProperty(vo, line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), &error);
        if (!error.isEmpty())
            return fail(QStringLiteral("%1:%2: %3").arg(sourcePath).arg(lineNumber).arg(error));
    }

    const QString text = vo.toXml();
    if (win::fromAnsi(win::toAnsi(text)) != text)
        return fail(QStringLiteral("%1: the text holds characters the code page %2 cannot store")
                        .arg(sourcePath, QString::fromLatin1(win::ansiCodePage())));
    QByteArray bytes = win::toAnsi(text);
    clsRC4 cipher;
    cipher.EncryptByte(bytes, settings().configKeyText);
    QString error;
    if (!win::SafeFile::writeWhole(outputPath, bytes, &error))
        return fail(QStringLiteral("%1: %2").arg(outputPath, error));
    return 0;
}

int main(int argc, char** argv)
{
    return win::guardedMain("make_libdat", [&] { return runMain(argc, argv); });
}
