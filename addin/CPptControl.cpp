/*
 * Binds the shared document handling to PowerPoint. The application comes from the connection, and
 * library presentations open and save through PowerPoint's object model with the record's
 * working-copy path. An encrypted record opens through the openppt library instead, which takes an
 * ANSI path and password. ShowCaption retitles the working copy: it walks from the main frame to
 * the MDI client, then to the document window whose title equals the active window's caption.
 */
#include "CPptControl.h"

#include "ConnectionState.h"
#include "TMemoryVO.h"
#include "openppt/OpenPpt.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/Windows.h"

namespace {

constexpr qint32 msoFalse = 0;
constexpr qint32 msoTrue = -1;
constexpr qint32 ppSaveAsPresentation = 1;
constexpr qint32 msoTriStateMixed = -2;

} // namespace

com::Object CPptControl::application() const
{
    return m_global.gPptApp;
}

com::Object CPptControl::activeDocument() const
{
    return application().callObject(QStringLiteral("ActivePresentation"));
}

int CPptControl::versionNumber() const
{
    // Takes the text before the first dot of Version, so "14.0" gives 14; a text with no leading
    // number gives 0.
    return application().get(QStringLiteral("Version")).toString().section(QLatin1Char('.'), 0, 0).toInt();
}

QString CPptControl::GetFrameClass() const
{
    const int version = versionNumber();
    // Above 12 the class is fixed; otherwise the number goes into it, so version 11 gives
    // "PP11FrameClass".
    return version > 12 ? QStringLiteral("PPTFrameClass") : QStringLiteral("PP%1FrameClass").arg(version);
}

void CPptControl::ShowCaption(const QString& text)
{
    const win::HWND frame = win::FindWindowExA(0, 0, GetFrameClass(), QString());
    const win::HWND client = win::FindWindowExA(frame, 0, QStringLiteral("MDIClient"), QString());
    const QString title =
        application().getObject(QStringLiteral("ActiveWindow")).get(QStringLiteral("Caption")).toString();
    // Each search starts inside the window found by the one before, so the frame's class must fit
    // the running version.
    const win::HWND doc = win::FindWindowExA(client, 0, QStringLiteral("mdiClass"), title);
    win::SetWindowTextA(doc, text);
    // The main window names the presentation in front as Word's and Excel's do: by its library name, never by the
    // working copy's.
    if (versionNumber() >= 12)
        win::SetWindowTextA(frame, text + QStringLiteral(" - Microsoft PowerPoint"));
}

void CPptControl::bringForward(const com::Object& pres)
{
    // The first window of the presentation is the one activated.
    pres.callObject(QStringLiteral("Windows"), {1}).call(QStringLiteral("Activate"));
}

void CPptControl::openRecord(TMemoryVO& vo)
{
    // An unencrypted record opens through Presentations.Open, writable and with a window.
    if (!vo.iscrypted) {
        application()
            .getObject(QStringLiteral("Presentations"))
            .call(QStringLiteral("Open"),
                  {com::named(QStringLiteral("FileName"), vo.virtualname),
                   com::named(QStringLiteral("ReadOnly"), msoFalse), com::named(QStringLiteral("Untitled"), msoFalse),
                   com::named(QStringLiteral("WithWindow"), msoTrue)});
        return;
    }
    // openppt.dll takes ANSI texts: a path the code page cannot hold would name another file.
    const QByteArray path = win::toAnsi(vo.virtualname);
    // The path is converted to ANSI and back; any character the code page replaced makes the two
    // differ, and the open stops with a message.
    if (win::fromAnsi(path) != vo.virtualname) {
        report(QStringLiteral("%1 cannot be opened: its name holds characters that PowerPoint's password open "
                              "cannot pass on. Give it a name in the system's code page.")
                   .arg(vo.getCaption()));
        return;
    }
    // The library's path is appPath plus its file name, and the application goes in as a variant;
    // the password is converted to ANSI like the path.
    openppt::OpenPresentation(m_global.appPath + QLatin1String(openppt::kOpenPptLibrary), com::toVariant(application()),
                              path, win::toAnsi(vo.getVirtualPassword({})), 0, 0, -1);
    // Only this path retitles here.
    ShowCaption(vo.getCaption());
}

void CPptControl::saveAsRecord(const QString&, const com::Object& pres, TMemoryVO& vo)
{
    // The working copy is saved over virtualname in presentation format.
    pres.call(QStringLiteral("SaveAs"), {com::named(QStringLiteral("FileName"), vo.virtualname),
                                         com::named(QStringLiteral("FileFormat"), ppSaveAsPresentation),
                                         com::named(QStringLiteral("EmbedTrueTypeFonts"), msoTriStateMixed)});
    // PowerPoint's SaveAs takes no password: it is set afterwards and reaches the library with the next save.
    pres.put(QStringLiteral("Password"), vo.getVirtualPassword({}));
}

// The presentation argument is unused: ShowCaption works on the active window.
void CPptControl::showSavedCaption(const com::Object&, TMemoryVO& vo)
{
    ShowCaption(vo.getCaption());
}

QList<int> CPptControl::controlIds() const
{
    // The same list as Word's handler, with 7690 added.
    return {750, 748, 3823, 7690, 3655, 30095, 11535, 15925, 2188, 3738, 5958, 259, 7392, 6349, 938};
}
