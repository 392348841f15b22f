#include "OpenPassword.h"
#include "PackagedDocument.h"
#include "Settings.h"
#include "TExcelForm.h"
#include "TPasswordForm.h"
#include "TPowerPointForm.h"
#include "TWordForm.h"
#include "ViewerSeam.h"
#include "win/DataResources.h"
#include "win/Display.h"
#include "win/Error.h"
#include "win/MainGuard.h"
#include "win/Swallowed.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

int run(int argc, char** argv)
{
    // The property text is read before the application object exists, so that an unpacked stub ends at once
    // even where no display can be reached.
    const QString key = settings().packagingKeyText;
    std::optional<win::DataResources> own;
    PackagedDocument::Contents package;
    QString damage;
    try {
        own = win::DataResources::own();
        package = PackagedDocument::read(*own, key);
        // p, k and v are carried in the property text; the viewer has no use for them.
    } catch (...) {
        damage = PackagedDocument::damagedMessage(win::currentErrorDescription());
    }
    if (damage.isEmpty() && !package.packed)
        return 0; // an unpacked stub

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
    OpenPassword::Keys keys;
    if (!ShowPasswordDialog(package.storedPassword, &keys))
        return 0;
    // Nothing is written before the document and its properties are known to be the ones packaged.
    try {
        if (!PackagedDocument::tagMatches(*own, package, keys.tagKey))
            damage = PackagedDocument::damagedMessage(
                QStringLiteral("its document or its properties were changed after it was packaged"));
    } catch (...) {
        damage = PackagedDocument::damagedMessage(win::currentErrorDescription());
    }
    if (!damage.isEmpty()) {
        std::fprintf(stderr, "%s\n", damage.toLocal8Bit().constData());
        ViewerSeam::ShowViewerMessage(damage);
        return 1;
    }
    const QString ext = package.ext;
    const QString documentKey = OpenPassword::documentKey(key, keys.secret);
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
