#include "office/WordApplication.h"

#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"
#include "win/Error.h"
#include "win/SpecialFolders.h"

#include <QStandardPaths>

namespace office {

QString WordOptions::DefaultFilePath(int path) const
{
    if (path != 0)
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    if (!documentsPath.isEmpty())
        return documentsPath;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void WordOptions::setDefaultFilePath(int path, const QString& folder)
{
    if (path == 0)
        documentsPath = folder;
}

WordApplication::WordApplication(const QString& version, QObject* parent)
    : OfficeApplication(AppKind::Word, version, parent), m_options(new WordOptions(this))
{
    relayout();
}

QObject* WordApplication::documentsObject() const
{
    return documents();
}

QObject* WordApplication::ActiveDocument() const
{
    Document* d = activeDocument();
    if (!d)
        throw win::Error(kErrWordNoDocument,
                         QStringLiteral("This command is not available because no document is open."));
    return d;
}

void WordApplication::ShowMe()
{
    setVisible(true);
}

void WordApplication::Activate()
{
    setVisible(true);
    if (DocumentWindow* w = activeWindow())
        w->SetFocus();
}

void WordApplication::raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel)
{
    emit DocumentBeforeSave(document, saveAsUi, cancel);
}

void WordApplication::raiseBeforeClose(Document* document, bool& cancel)
{
    emit DocumentBeforeClose(document, cancel);
}

void WordApplication::raiseOpened(Document* document)
{
    emit DocumentOpen(document);
}

void WordApplication::raiseCreated(Document* document)
{
    emit NewDocument(document);
}

void WordApplication::raiseActivation(DocumentWindow* previous, DocumentWindow* next)
{
    Q_UNUSED(previous);
    if (next)
        emit WindowActivate(next->document(), next);
}

} // namespace office
