// The pane commands that move documents between Office and the library: open, save into, new documents, and the
// hand-over of a document of another kind to the add-in in the application of that kind.
#include "AddinNames.h"

#include "CLibraryPane.h"
#include "ConnectionState.h"
#include "Logging.h"
#include "TLibraryBO.h"
#include "TMemoryBO.h"
#include "modMessages.h"

#include "controls/MessageBox.h"
#include "com/Creation.h"
#include "com/Running.h"
#include "controls/TreeView.h"
#include "win/Error.h"
#include "win/ShownName.h"
#include "win/Swallowed.h"

#include <QLoggingCategory>

namespace {

constexpr int kMsgSaveFailed = 2501;
constexpr int kMsgNotSaved = 2511;
constexpr int kMsgCannotSave = 2512;

struct Kind
{
    const char* name;
    int image;
    const QString& applicationClass;
    const char* oldExtension; // Office 2003
    const char* extension;
};

const Kind kExcel{"excel", TLibraryBO::kImageWorkbook, addin::kExcelClass, ".xls", ".xlsx"};
const Kind kPowerPoint{"ppt", TLibraryBO::kImagePresentation, addin::kPowerPointClass, ".ppt", ".pptx"};
const Kind kWord{"word", TLibraryBO::kImageWord, addin::kWordClass, ".doc", ".docx"};

const Kind& kindNamed(const QString& kind)
{
    if (kind == QLatin1String(kExcel.name))
        return kExcel;
    if (kind == QLatin1String(kPowerPoint.name))
        return kPowerPoint;
    return kWord;
}

// The host's application when the host is of that kind, else Nothing.
com::Object hostOfKind(const ConnectionState& g, const Kind& kind)
{
    if (&kind == &kExcel)
        return g.gExcelApp;
    if (&kind == &kPowerPoint)
        return g.gPptApp;
    return g.gWordApp;
}

const Kind* hostKind(const ConnectionState& g)
{
    for (const Kind* kind : {&kExcel, &kWord, &kPowerPoint}) {
        if (hostOfKind(g, *kind))
            return kind;
    }
    return nullptr;
}

// The host's active document; Nothing when none is open (Word and PowerPoint raise then, Excel answers Nothing).
com::Object activeDocument(const com::Object& app, const Kind& kind)
{
    const QString member = &kind == &kExcel        ? QStringLiteral("ActiveWorkbook")
                           : &kind == &kPowerPoint ? QStringLiteral("ActivePresentation")
                                                   : QStringLiteral("ActiveDocument");
    try {
        return app.getObject(member);
    } catch (const win::Error&) {
        return {}; // no document open: the caller makes or skips one
    }
}

void addEmptyDocument(const com::Object& app, const Kind& kind)
{
    if (&kind == &kExcel)
        app.getObject(QStringLiteral("Workbooks")).call(QStringLiteral("Add"));
    else if (&kind == &kPowerPoint)
        app.getObject(QStringLiteral("Presentations")).call(QStringLiteral("Add"), {-1});
    else
        app.getObject(QStringLiteral("Documents")).call(QStringLiteral("Add"));
}

// A running application of that class, else a new one made visible; Nothing when neither can be had.
com::Object otherApplication(const QString& className)
{
    try {
        return com::getObject(className);
    } catch (const win::Error&) {
        win::logSwallowed(lcOpen(), "otherApplication", "none running: one is started");
    }
    try {
        const com::Object app = com::createObject(className);
        app.put(QStringLiteral("Visible"), true);
        return app;
    } catch (const win::Error& e) {
        qCInfo(lcOpen).noquote() << className << "could not be started:" << e.number();
        return {};
    }
}

// Calls `member` on every instance of this add-in in app, then brings app forward. Errors are ignored step by
// step; only their numbers are logged, since the arguments carry the lock password.
void callOtherAddin(ConnectionState& g, const com::Object& app, const QString& member, const QVariantList& args)
{
    QString progId = addin::kProgId;
    try {
        if (g.gAddIn)
            progId = g.gAddIn.get(QStringLiteral("ProgId")).toString();
    } catch (const win::Error&) {
        win::logSwallowed(lcOpen(), "callOtherAddin", "the add-in's own ProgID is the default");
    }
    try {
        for (const QVariant& item : app.getObject(QStringLiteral("COMAddIns")).items()) {
            try {
                const com::Object entry = com::toObject(item);
                if (entry.get(QStringLiteral("ProgId")).toString().compare(progId, Qt::CaseInsensitive) != 0)
                    continue;
                QVariantList callArgs = args;
                com::toObject(entry.get(QStringLiteral("Object"))).call(member, callArgs);
            } catch (const win::Error& e) {
                qCInfo(lcOpen).noquote() << member << "on the other add-in failed:" << e.number();
            }
        }
    } catch (const win::Error& e) {
        qCInfo(lcOpen).noquote() << "the other application's add-ins are out of reach:" << e.number();
    }
    const auto attempt = [](const char* what, const std::function<void()>& step) {
        try {
            step();
        } catch (const win::Error& e) {
            qCDebug(lcOpen).noquote() << what << "failed:" << e.number();
        }
    };
    // What each application offers to come forward: ShowMe would only open Word's help, and SetFocus moves the
    // keyboard focus without bringing a window forward, so the application is shown and its window activated.
    attempt("Visible", [&] { app.put(QStringLiteral("Visible"), true); });
    attempt("Activate", [&] { app.call(QStringLiteral("Activate")); });
    attempt("ActiveWindow.Activate",
            [&] { app.getObject(QStringLiteral("ActiveWindow")).call(QStringLiteral("Activate")); });
    attempt("SetFocus", [&] { app.getObject(QStringLiteral("ActiveWindow")).call(QStringLiteral("SetFocus")); });
}

// The pane's library as the other instance opens it: its number in the list and its stored lock password.
QVariantList libraryArguments(ConnectionState& g, const std::shared_ptr<TConfigLibVO>& lib)
{
    const qsizetype at = g.gConfigBO->getConfigVO()->libList().indexOf(lib);
    return {QVariant::fromValue(static_cast<qint16>(at + 1)), lib->openPassword()};
}

} // namespace

void CLibraryPane::DoOpen()
{
    runOnTree(lcOpen(), "DoOpen", 0, [this](ConnectionState& g) {
        const controls::TreeNode node = tree->SelectedItem();
        if (!node || !boundLibrary(g))
            return;
        switch (node.Image()) {
        case TLibraryBO::kImageWorkbook:
            OpenExcelFile(g, node.Key());
            break;
        case TLibraryBO::kImageWord:
            OpenWordFile(g, node.Key());
            break;
        case TLibraryBO::kImagePresentation:
            OpenPowerPointFile(g, node.Key());
            break;
        default:
            break;
        }
    });
}

void CLibraryPane::OpenExcelFile(ConnectionState& g, const QString& key)
{
    OpenKindFile(g, kExcel.name, key);
}

void CLibraryPane::OpenPowerPointFile(ConnectionState& g, const QString& key)
{
    OpenKindFile(g, kPowerPoint.name, key);
}

void CLibraryPane::OpenWordFile(ConnectionState& g, const QString& key)
{
    OpenKindFile(g, kWord.name, key);
}

void CLibraryPane::OpenKindFile(ConnectionState& g, const QString& kindName, const QString& key)
{
    const Kind& kind = kindNamed(kindName);
    if (hostOfKind(g, kind)) {
        g.documentControl->DoOpen(key, m_library);
        return;
    }
    if (const com::Object app = otherApplication(kind.applicationClass))
        OpenInOtherApp(g, app, key);
}

void CLibraryPane::OpenInOtherApp(ConnectionState& g, const com::Object& app, const QString& key)
{
    callOtherAddin(g, app, QStringLiteral("DoOpen"), QVariantList{key} + libraryArguments(g, m_library));
}

void CLibraryPane::AddInOtherApp(ConnectionState& g, const com::Object& app, const QString& path, const QString& name)
{
    callOtherAddin(g, app, QStringLiteral("DoAdd"), QVariantList{path, name} + libraryArguments(g, m_library));
}

bool CLibraryPane::NameIsFree(ConnectionState& g, const QString& path, const QString& name)
{
    // The storage is asked, not only the tree: it may hold documents the tree does not show.
    try {
        if (!tree->Nodes().Exists(path + name) && !g.gLibraryBO->FileExists(*m_library, path, name))
            return true;
        g.ShowMessage(LoadResString(kMsgCannotSave));
    } catch (...) {
        const QString reason = win::currentErrorDescription();
        qCInfo(lcOpen).noquote() << "whether" << win::shownName(path + name) << "is taken is unknown:" << reason;
        g.ShowMessage(LoadResString(kMsgSaveFailed) + QStringLiteral("\n") + reason);
    }
    return false;
}

void CLibraryPane::ShowSaved(ConnectionState& g, const QString& path, const QString& name, int image, bool saved)
{
    // A node only for a document the library holds; otherwise the folder shows what is there.
    if (saved) {
        // In every pane of the library: a new document's own window got its pane before the document was made.
        showNode(path, name, image);
        for (const auto& pane : g.paneCommands()) {
            if (pane.get() != this && pane->m_library && m_library && samePlace(*pane->m_library, *m_library))
                pane->showNode(path, name, image);
        }
        return;
    }
    try {
        ReloadFolder(g, tree->Nodes().Item(path));
    } catch (...) {
        win::logSwallowed(lcOpen(), "ShowSaved", "the tree keeps what it showed");
    }
}

void CLibraryPane::showNode(const QString& path, const QString& name, int image)
{
    try {
        // A folder the tree does not show gets its document with the folder.
        if (tree && tree->Nodes().Exists(path) && !tree->Nodes().Exists(path + name))
            tree->Nodes().Add(path, controls::tvwChild, path + name, name, image);
    } catch (...) {
        win::logSwallowed(lcOpen(), "ShowSaved", "the tree shows the document after its next refresh");
    }
}

QString CLibraryPane::whyLibraryDocument(ConnectionState& g, const QString& fullName) const
{
    const auto vo = g.gMemoryBO->getVOByVirtualName(fullName);
    if (!vo || !vo->libvo)
        return QStringLiteral("The document is already a library document.");
    if (m_library && samePlace(*vo->libvo, *m_library))
        return QStringLiteral("The document is already in this library, as %1.").arg(win::shownName(vo->realname));
    return QStringLiteral("The document belongs to another library: %1 (%2).")
        .arg(win::shownName(vo->libvo->name()), win::shownName(vo->realname));
}

void CLibraryPane::DoSaveIn()
{
    runOnTree(lcOpen(), "DoSaveIn", 0, [this](ConnectionState& g) {
        const Kind* kind = hostKind(g);
        if (!kind || !boundLibrary(g))
            return;
        const com::Object doc = activeDocument(hostOfKind(g, *kind), *kind);
        if (!doc)
            return;
        const QString name = doc.get(QStringLiteral("Name")).toString();
        const QString fullName = doc.get(QStringLiteral("FullName")).toString();
        if (fullName == name) {
            g.ShowMessage(LoadResString(kMsgNotSaved));
            return;
        }
        if (g.gMemoryBO->existVirtualName(fullName)) {
            g.ShowMessage(LoadResString(kMsgCannotSave) + QStringLiteral("\n") + whyLibraryDocument(g, fullName));
            return;
        }
        const QString path = tree->SelectedItem().Key();
        if (!path.endsWith(QLatin1Char('\\')) || !NameIsFree(g, path, name))
            return;
        ShowSaved(g, path, name, kind->image, g.documentControl->DoSaveAs(path + name, com::Object(), m_library));
    });
}

void CLibraryPane::DoAdd(const QString& kind)
{
    runOnTree(lcOpen(), "DoAdd", 0, [&](ConnectionState& g) {
        if (!boundLibrary(g))
            return;
        QString name;
        if (!g.nameForm->inputName(name))
            return;
        AddFile(kind, tree->SelectedItem().Key(), name);
    });
}

void CLibraryPane::AddFile(const QString& kind, const QString& path, const QString& name)
{
    runOnTree(lcOpen(), "AddFile", 0, [&](ConnectionState& g) {
        if (!boundLibrary(g))
            return;
        QString fileName = name;
        if (kind == QLatin1String(kExcel.name))
            AddExcelFile(g, path, fileName);
        else if (kind == QLatin1String(kPowerPoint.name))
            AddPowerPointFile(g, path, fileName);
        else
            AddWordFile(g, path, fileName);
    });
}

void CLibraryPane::AddExcelFile(ConnectionState& g, const QString& path, QString& name)
{
    AddKindFile(g, kExcel.name, path, name);
}

void CLibraryPane::AddPowerPointFile(ConnectionState& g, const QString& path, QString& name)
{
    AddKindFile(g, kPowerPoint.name, path, name);
}

void CLibraryPane::AddWordFile(ConnectionState& g, const QString& path, QString& name)
{
    AddKindFile(g, kWord.name, path, name);
}

void CLibraryPane::AddKindFile(ConnectionState& g, const QString& kindName, const QString& path, QString& name)
{
    const Kind& kind = kindNamed(kindName);
    if (!name.contains(QLatin1Char('.')))
        name += QLatin1String(g.is2003 ? kind.oldExtension : kind.extension);
    if (!NameIsFree(g, path, name))
        return;
    const com::Object host = hostOfKind(g, kind);
    if (!host) {
        // The other application's add-in makes and saves the document; the library then tells whether it did.
        if (const com::Object app = otherApplication(kind.applicationClass))
            AddInOtherApp(g, app, path, name);
        bool saved = false;
        try {
            saved = g.gLibraryBO->FileExists(*m_library, path, name);
        } catch (...) {
            win::logSwallowed(lcOpen(), "AddFile", "a document the library cannot be asked about gets no node");
        }
        ShowSaved(g, path, name, kind.image, saved);
        return;
    }
    try {
        // A document never saved is saved into the library itself; otherwise a new empty one is.
        const com::Object doc = activeDocument(host, kind);
        if (!doc || doc.get(QStringLiteral("Name")) != doc.get(QStringLiteral("FullName")))
            addEmptyDocument(host, kind);
    } catch (...) {
        const QString reason = win::currentErrorDescription();
        g.ShowMessage(reason);
        ShowSaved(g, path, name, kind.image, false);
        return;
    }
    ShowSaved(g, path, name, kind.image, g.documentControl->DoSaveAs(path + name, com::Object(), m_library));
}
