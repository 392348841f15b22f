#include "DeployDocument.h"
#include "win/MainGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <cstdio>

// Deploy "<s>...</s><e>...</e>...": packs a document into a copy of its viewer program. With "-" as its only
// argument the tag text is read from standard input instead, so the open password stays off the command line.
// Exit code 0 on success; otherwise 1 and one line on standard error.
int main(int argc, char** argv)
{
    return win::guardedMain("Deploy", [&] {
        QCoreApplication app(argc, argv);
        auto fail = [](const QString& why) {
            std::fprintf(stderr, "Deploy: %s\n", why.toLocal8Bit().constData());
            return 1;
        };
        const QStringList args = QCoreApplication::arguments().mid(1);
        if (args.size() != 1)
            return fail(QStringLiteral("expected one argument: the tag text, or - to read it from standard input"));
        QString text = args.first();
        if (text == QLatin1String("-")) {
            QFile in;
            if (!in.open(stdin, QIODevice::ReadOnly))
                return fail(QStringLiteral("cannot read standard input"));
            text = QString::fromUtf8(in.readAll());
        } else if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
            text = text.mid(1, text.size() - 2); // the enclosing quotes of a raw command line
        }
        DeployDocument(DeployRequest::fromTagText(text));
        return 0;
    });
}
