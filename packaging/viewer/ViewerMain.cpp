#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "Settings.h"
#include "TExcelForm.h"
#include "TPasswordForm.h"
#include "TPowerPointForm.h"
#include "TWordForm.h"
#include "ViewerResources.h"
#include "ViewerSeam.h"
#include "win/Display.h"
#include "win/Error.h"
#include "win/MainGuard.h"
#include "win/Swallowed.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int run(int argc, char** argv)
{
    // The property text is read before the application object exists, so that an unpacked stub ends at once
    // even where no display can be reached.
    const QString key = settings().packagingKeyText;
    QString ext, o, damage;
    try {
        const QString props =
            Crypt_U::CryptString(ViewerResources::ReadResourceText(QStringLiteral("MYPROPERTY")), key, false);
        ext = GetTagValue(props, QStringLiteral("ext"));
        o = GetTagValue(props, QStringLiteral("o"));
        // p, k and v are carried in the property text; the viewer has no use for them.
    } catch (...) {
        damage = QStringLiteral("This program is damaged and cannot show its document (%1).")
                     .arg(win::currentErrorDescription());
    }
    if (damage.isEmpty() && o.isEmpty())
        return 0; // an unpacked stub, or no property text

    if (!damage.isEmpty())
        std::fprintf(stderr, "%s\n", damage.toLocal8Bit().constData());
    if (!win::requireDisplay(argc > 0 ? argv[0] : "viewer"))
        return 1;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (!damage.isEmpty()) {
        ViewerSeam::ShowViewerMessage(damage);
        return 1;
    }
    QByteArray secret;
    if (!ShowPasswordDialog(o, &secret))
        return 0;
    const QString documentKey = OpenPassword::documentKey(key, secret);
    std::unique_ptr<TViewerForm> form;
#if VIEWER_FORM == 1
    form = std::make_unique<TWordForm>(ext, documentKey);
#elif VIEWER_FORM == 2
    form = std::make_unique<TExcelForm>(ext, documentKey);
#else
    form = std::make_unique<TPowerPointForm>(ext, documentKey);
#endif
    QObject::connect(form.get(), &TViewerForm::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form->showMaximized();
    app.exec();
    return 0;
}

} // namespace

// One source for the three viewers; VIEWER_FORM picks the window (1 Word, 2 Excel, 3 PowerPoint).
int main(int argc, char** argv)
{
    const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
    const char* name = slash ? slash + 1 : argc > 0 ? argv[0] : "viewer";
    return win::guardedMain(name, [&] { return run(argc, argv); });
}
