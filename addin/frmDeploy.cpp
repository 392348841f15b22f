/*
 * Packages the host's active document into a viewer program by running Deploy.exe from the program
 * folder. DoDeploy finds the active document of whichever host is connected, proposes a name and a
 * folder, shows the dialog modally and, when Save was accepted, calls package. btnSave_Click
 * validates the fields and the output path before hiding the form with m_result set. package takes
 * the Office password off a library working copy for the run (PasswordOff), feeds Deploy the tag
 * text on standard input, puts the password back, and writes unsent edits to the library,
 * collecting every failure and showing them at the end.
 */
#include "frmDeploy.h"

#include "Logging.h"

#include "ConnectionState.h"
#include "SavingMark.h"
#include "TConfigBO.h"
#include "TMemoryBO.h"
#include "modFile.h"
#include "modMessages.h"

#include "controls/Edit.h"
#include "controls/GroupBox.h"
#include "controls/Label.h"
#include "controls/MessageBox.h"
#include "controls/PushButton.h"
#include "controls/Twips.h"
#include "win/Process.h"
#include "win/Swallowed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <limits>
#include <optional>
#include <sys/stat.h>

namespace {

// Run from global.appPath; also named in the failure text when Deploy gives no other reason.
const char* const kDeployProgram = "Deploy.exe";

// Shown by btnSave_Click when a field holds a character that fitsTagText rejects.
const char* const kMsgTagCharacters = "The characters <, > and \" cannot be used in the file name, the folder "
                                      "or the password.";
const char* const kMsgSourceCharacters = "This document cannot be packaged: its path or name contains one of "
                                         "the characters <, > and \".\n%1";
// Shown by outputAccepted when the output would land on the source file or on a registered library
// file.
const char* const kMsgOutputIsDocument = "The viewer program cannot be written over the document being packaged "
                                         "or over an open library document:\n%1";
const char* const kMsgReplace = "%1 already exists.\nDo you want to replace it?";
const char* const kMsgNotPackaged = "The document was not packaged.\n%1";
// Shown when PasswordOff::putBack fails; %1 takes its description.
const char* const kMsgNotRestored = "The document's password could not be put back.\n%1";

QString caption(const ConnectionState& g)
{
    // With no configuration loaded the caption is empty; it serves as the title of the replace
    // question.
    return g.gConfigBO ? g.gConfigBO->getCaption() : QString();
}

// Two paths naming one existing file (another spelling of the path, a link, a hard link).
bool sameFile(const QString& a, const QString& b)
{
    // Both stat calls must succeed, so a path that does not exist never matches; equal device and
    // inode numbers catch links and hard links whose path strings differ.
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// What Deploy said about its failure: its last line on standard error, else why it did not run to its end.
QString deployFailure(const win::StartResult& r)
{
    // An error text from the start itself takes precedence over anything Deploy wrote.
    if (!r.errorText.isEmpty())
        return r.errorText;
    // Standard error is decoded in the local 8-bit code page and read from its end; lines of only
    // blanks are passed over. E.g. "warn\nfailed: disk full\n  \n" gives "failed: disk full".
    const QStringList lines = QString::fromLocal8Bit(r.standardError).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->trimmed().isEmpty())
            return line->trimmed();
    }
    // With nothing on standard error, exit code 3 gives "Deploy.exe ended with exit code 3".
    return QStringLiteral("%1 ended with exit code %2").arg(QLatin1String(kDeployProgram)).arg(r.exitCode);
}

// A working copy's Office password taken off for Deploy, who reads the file as it lies on disk, and put back on
// every road out: the copy never stays without its password, nor marked as one of the add-in's own saves.
class PasswordOff
{
public:
    // vo is held by reference and must outlive this object; word selects the Word set of
    // properties.
    PasswordOff(TMemoryVO& vo, const com::Object& doc, bool word) : m_vo(vo), m_doc(doc), m_word(word) {}
    // Runs only when takeOff ran and putBack did not, so leaving by an exception still restores
    // the password; its result is dropped here.
    ~PasswordOff()
    {
        if (m_off)
            putBack();
    }
    PasswordOff(const PasswordOff&) = delete;
    PasswordOff& operator=(const PasswordOff&) = delete;

    void takeOff()
    {
        // Set before the first put, so a failure midway through still lets putBack or the
        // destructor restore the password.
        m_off = true;
        // The save below happens while the mark lives, so it counts as one of the add-in's own
        // saves.
        SavingMark mark(m_vo);
        // Word clears the open and write passwords and the read-only recommendation; the other
        // hosts only Password.
        if (m_word) {
            m_doc.put(QStringLiteral("ReadOnlyRecommended"), false);
            m_doc.put(QStringLiteral("Password"), QString());
            m_doc.put(QStringLiteral("WritePassword"), QString());
        } else {
            m_doc.put(QStringLiteral("Password"), QString());
        }
        // Saved so that the file on disk, the one Deploy reads, has no password.
        m_doc.call(QStringLiteral("Save"));
    }

    // The password and the save that puts it on the copy again; "" when that worked, else why not.
    QString putBack()
    {
        // Cleared first so the destructor never tries a second time, even when this attempt fails.
        m_off = false;
        try {
            SavingMark mark(m_vo);
            // The password put back comes from the vo, not from the document's state before
            // takeOff.
            m_doc.put(QStringLiteral("Password"), m_vo.getVirtualPassword(QString()));
            m_doc.call(QStringLiteral("Save"));
            return {};
        } catch (...) {
            // Every exception is caught and turned into text, so package can collect it among the
            // failures and the destructor can call this without throwing.
            const QString why = win::currentErrorDescription();
            qCWarning(lcDeploy).noquote() << "putting the password back on" << m_vo.getCaption() << "failed:" << why;
            // Never empty on failure, since an empty result means success to the caller.
            return why.isEmpty() ? QStringLiteral("Unknown error") : why;
        }
    }

private:
    TMemoryVO& m_vo;
    com::Object m_doc;
    bool m_word;
    // True between takeOff and putBack.
    bool m_off = false;
};

} // namespace

// Controls are placed in code; the captions come from resource strings in LoadDeployCaptions.
frmDeploy::frmDeploy() : controls::Form(QStringLiteral("frmDeploy"))
{
    setClientSizeTwips(5160, 3300);
    setStartPosition(StartPosition::CenterScreen);

    gbDeploy = new controls::GroupBox(this, QStringLiteral("gbDeploy"));
    controls::place(gbDeploy, 120, 90, 4920, 1215);
    lblFileName = new controls::Label(gbDeploy, QStringLiteral("lblFileName"));
    controls::place(lblFileName, 195, 345, 1290, 255);
    edtName = new controls::Edit(gbDeploy, QStringLiteral("edtName"));
    controls::place(edtName, 1500, 300, 3240, 315);
    lblFolderName = new controls::Label(gbDeploy, QStringLiteral("lblFolderName"));
    controls::place(lblFolderName, 195, 780, 1290, 255);
    edtPath = new controls::Edit(gbDeploy, QStringLiteral("edtPath"));
    controls::place(edtPath, 1500, 735, 2790, 315);
    btnPath = new controls::PushButton(gbDeploy, QStringLiteral("btnPath"));
    controls::place(btnPath, 4335, 720, 405, 345);
    btnPath->setCaption(QStringLiteral("..."));

    gbPassword = new controls::GroupBox(this, QStringLiteral("gbPassword"));
    controls::place(gbPassword, 120, 1395, 4920, 1215);
    lblPassword = new controls::Label(gbPassword, QStringLiteral("lblPassword"));
    controls::place(lblPassword, 195, 345, 1290, 255);
    edtOpenPassword = new controls::Edit(gbPassword, QStringLiteral("edtOpenPassword"));
    controls::place(edtOpenPassword, 1500, 300, 3240, 315);
    // Both password fields mask their input with '*'.
    edtOpenPassword->setPasswordChar(QLatin1Char('*'));
    lblConfirmPassword = new controls::Label(gbPassword, QStringLiteral("lblConfirmPassword"));
    controls::place(lblConfirmPassword, 195, 780, 1290, 255);
    edtConfirmPassword = new controls::Edit(gbPassword, QStringLiteral("edtConfirmPassword"));
    controls::place(edtConfirmPassword, 1500, 735, 3240, 315);
    edtConfirmPassword->setPasswordChar(QLatin1Char('*'));

    btnSave = new controls::PushButton(this, QStringLiteral("btnSave"));
    controls::place(btnSave, 2640, 2760, 1095, 375);
    // Save is the default button, so Enter submits through btnSave_Click.
    btnSave->setDefault(true);
    btnCancel = new controls::PushButton(this, QStringLiteral("btnCancel"));
    controls::place(btnCancel, 3945, 2760, 1095, 375);

    // Closing the window also reaches btnCancel_Click, through onCloseRequest.
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSave_Click(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
    connect(btnPath, &QPushButton::clicked, this, [this] { btnPath_Click(); });
    LoadDeployCaptions();
}

void frmDeploy::LoadDeployCaptions()
{
    setCaption(LoadResString(3111));
    gbDeploy->setCaption(LoadResString(3112));
    gbPassword->setCaption(LoadResString(3113));
    btnSave->setCaption(LoadResString(3114));
    btnCancel->setCaption(LoadResString(3115));
    lblFileName->setCaption(LoadResString(3121));
    lblFolderName->setCaption(LoadResString(3122));
    lblPassword->setCaption(LoadResString(3123));
    lblConfirmPassword->setCaption(LoadResString(3124));
}

// Each pair becomes <tag>value</tag> in the order listed, with no escaping, which is why callers
// keep "<", ">" and double quotes out of the values. E.g. source C:\a.docx starts the text with
// "<s>C:\a.docx</s><e>".
QString frmDeploy::DeployTagText(const QString& source, const QString& output, const QString& openPassword,
                                 const QString& appPath, const QString& kind, bool is2003, const QString& extension)
{
    const std::pair<const char*, QString> tags[] = {
        {"s", source},       {"e", output},
        {"o", openPassword}, {"a", appPath},
        {"k", kind},         {"v", is2003 ? QStringLiteral("True") : QStringLiteral("False")},
        {"t", extension},    {"p", GetDeployFlags()},
    };
    QString text;
    for (const auto& [tag, value] : tags)
        text += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
    return text;
}

bool frmDeploy::fitsTagText(const QString& value)
{
    // An empty value passes.
    return !value.contains(QLatin1Char('<')) && !value.contains(QLatin1Char('>')) && !value.contains(QLatin1Char('"'));
}

QString frmDeploy::outputPath(const QString& folder, const QString& name)
{
    // cleanPath normalises separators and drops doubled ones and "." or ".." parts; e.g. folder
    // "C:\Out\" and name "v.exe" give "C:\Out\v.exe" on Windows.
    return QDir::toNativeSeparators(QDir::cleanPath(folder + QLatin1Char('/') + name));
}

void frmDeploy::DoDeploy(ConnectionState& global)
{
    // Done clears m_global and m_source on every way out of DoDeploy, so the hidden form holds no
    // connection between uses.
    struct Done
    {
        frmDeploy* form;
        ~Done()
        {
            if (form) {
                form->m_global = nullptr;
                form->m_source.clear();
            }
        }
    } done{this};
    m_global = &global;

    // 1. The active document, and the folder the host proposes.
    com::Object app;
    com::Object doc;
    // Hosts are tried in this order and the first connected one is used; PowerPoint proposes no
    // folder, so edtPath keeps its earlier text.
    if (global.gExcelApp) {
        app = global.gExcelApp;
        doc = app.getObject(QStringLiteral("ActiveWorkbook"));
        // With no open document there is nothing to package, and no message is shown.
        if (!doc)
            return;
        edtPath->setText(app.get(QStringLiteral("DefaultFilePath")).toString());
    } else if (global.gPptApp) {
        app = global.gPptApp;
        doc = app.getObject(QStringLiteral("ActivePresentation"));
        if (!doc)
            return;
    } else if (global.gWordApp) {
        app = global.gWordApp;
        doc = app.getObject(QStringLiteral("ActiveDocument"));
        if (!doc)
            return;
        edtPath->setText(
            app.getObject(QStringLiteral("Options")).call(QStringLiteral("DefaultFilePath"), {0}).toString());
    } else {
        return;
    }
    const QString fullName = doc.get(QStringLiteral("FullName")).toString();
    const QString name = doc.get(QStringLiteral("Name")).toString();

    // 2. A document that was never saved has no file to package.
    if (fullName == name) {
        global.ShowMessage(LoadResString(3131));
        return;
    }

    // 3. A working copy is proposed under its library file's name.
    TMemoryBO& memory = *global.gMemoryBO;
    // For a working copy the proposed name and the extension come from the vo's caption rather
    // than from the file name on disk.
    const auto vo = memory.isVirtualFile(fullName) ? memory.getVOByVirtualName(fullName) : nullptr;
    const QString base = vo ? vo->getCaption() : name;
    edtName->setText(modFile::GetNameWithoutExtension(base) + QStringLiteral(".exe"));
    const QString extension = modFile::GetExtension(base);
    // Checked before the dialog opens: the source path and the extension go into the tag text too,
    // and the user cannot edit them.
    if (!fitsTagText(fullName) || !fitsTagText(extension)) {
        global.ShowMessage(QString::fromLatin1(kMsgSourceCharacters).arg(fullName));
        return;
    }

    // 4. The dialog.
    m_source = fullName;
    // m_result is reset, so only a Save accepted during this showing leads to packaging; m_source
    // is read by outputAccepted while the dialog is up.
    m_result = false;
    if (!showModal()) {
        done.form = nullptr; // unloaded while it was shown: gone
        return;
    }
    if (!m_result)
        return;
    package(global, doc, extension);
}

void frmDeploy::package(ConnectionState& global, const com::Object& doc, const QString& extension)
{
    TMemoryBO& memory = *global.gMemoryBO;
    // The vo is looked up again from m_source, the path taken when the dialog opened.
    const auto vo = memory.isVirtualFile(m_source) ? memory.getVOByVirtualName(m_source) : nullptr;
    // The save below lets the user's unsaved edits into the working copy without writing them back: that
    // happens once the password is on again.
    const bool modified = vo && !doc.get(QStringLiteral("Saved")).toBool();

    // 5. Deploy reads the working copy as it lies on disk: without its Office password for the run.
    QStringList failures;
    std::optional<PasswordOff> passwordOff;
    bool prepared = true;
    if (vo) {
        // Edits that reach the copy with this save are unsent until step 8: a kill between leaves them to the
        // next host's sweep.
        if (modified)
            memory.markUnsent(*vo);
        // Built only for a working copy; any other document is packaged as it lies on disk.
        passwordOff.emplace(*vo, doc, global.isWord());
        try {
            passwordOff->takeOff();
        } catch (...) {
            // A failed takeOff skips Deploy and the write-back, but passwordOff still exists, so
            // step 8 still puts the password back.
            prepared = false;
            failures << QString::fromLatin1(kMsgNotPackaged).arg(win::currentErrorDescription());
        }
    }

    // 6, 7. Deploy from the program folder, the tag text (open password included) on its standard input only.
    if (prepared) {
        win::StartOptions options;
        options.hidden = true;
        // Waits for Deploy with no practical limit.
        options.waitMs = std::numeric_limits<int>::max();
        // The output path is built from the fields as outputAccepted approved them; the text is
        // sent as UTF-8.
        options.input = DeployTagText(m_source, outputPath(edtPath->text(), edtName->text()), edtOpenPassword->text(),
                                      global.appPath, global.getKind(), global.is2003, extension)
                            .toUtf8();
        const win::StartResult run =
            win::StartProgram(global.appPath + QLatin1String(kDeployProgram), {QStringLiteral("-")}, options);
        // A failure only adds a message; the steps after it still run, so the password goes back
        // on.
        if (!run.succeeded())
            failures << QString::fromLatin1(kMsgNotPackaged).arg(deployFailure(run));
    }

    // 8. The password back on the working copy, then the edits that step 5 saved into it go to the library.
    if (passwordOff) {
        // Runs even when Deploy failed or takeOff threw partway.
        const QString why = passwordOff->putBack();
        if (!why.isEmpty())
            failures << QString::fromLatin1(kMsgNotRestored).arg(why);
    }
    // Only edits that the takeOff save carried into the copy are written back; after a failed
    // takeOff nothing is.
    if (prepared && modified) {
        try {
            // A non-empty result is turned into a conflict message for the user.
            if (const QString kept = memory.saveMemoryVO(*vo); !kept.isEmpty())
                failures << TMemoryBO::conflictText(*vo, kept);
        } catch (...) {
            failures << LoadResString(2501) + QLatin1Char('\n') + win::currentErrorDescription();
            // The copy keeps the edit; unsaved, a later close asks again.
            try {
                doc.put(QStringLiteral("Saved"), false);
            } catch (...) {
                win::logSwallowed(lcDeploy(), "frmDeploy::package", "the write-back failure is shown already");
            }
        }
    }
    // Failures are shown only now, one message each, after the password is back on and the
    // write-back was tried.
    for (const QString& failure : failures)
        global.ShowMessage(failure);
}

void frmDeploy::refuse(const QString& text, QWidget* focus)
{
    // Outside DoDeploy there is no connection, so a plain message box with no title is used.
    if (m_global)
        m_global->ShowMessage(text);
    else
        controls::MsgBox(text, controls::MsgButtons::OK, QString());
    // Focus goes to the field concerned once the message is dismissed.
    focus->setFocus();
}

bool frmDeploy::outputAccepted()
{
    const QString output = outputPath(edtPath->text(), edtName->text());
    const QFileInfo file(output);
    // A dangling link counts as present: exists() follows the link and fails, but isSymLink does
    // not.
    if (!file.exists() && !file.isSymLink())
        return true;
    TMemoryBO* memory = m_global ? m_global->gMemoryBO.get() : nullptr;
    // The output is tried in three spellings (as typed, absolute, canonical) against the library's
    // files.
    const bool registered = memory && (memory->isLibFile(output) || memory->isLibFile(file.absoluteFilePath()) ||
                                       memory->isLibFile(file.canonicalFilePath()));
    // The source and library files are refused outright, with no offer to replace them.
    if (sameFile(output, m_source) || registered) {
        refuse(QString::fromLatin1(kMsgOutputIsDocument).arg(output), edtName);
        return false;
    }
    const QString title = m_global ? caption(*m_global) : QString();
    // Any other existing file is replaced only on Yes; No returns to the name field and the dialog
    // stays open.
    if (controls::MsgBox(QString::fromLatin1(kMsgReplace).arg(output), controls::MsgButtons::YesNo, title) ==
        controls::MsgResult::Yes)
        return true;
    edtName->setFocus();
    return false;
}

void frmDeploy::onActivate()
{
    // Each showing starts in the name field.
    edtName->setFocus();
}

void frmDeploy::btnSave_Click()
{
    try {
        // The checks run in this order and the first failure refuses; e.g. an empty name is
        // reported before an empty folder. The confirm field is not checked for tag characters,
        // since it must equal the password.
        if (edtName->text().isEmpty())
            return refuse(LoadResString(3133), edtName);
        if (edtPath->text().isEmpty())
            return refuse(LoadResString(3132), edtPath);
        if (edtOpenPassword->text().isEmpty())
            return refuse(LoadResString(3134), edtOpenPassword);
        if (edtConfirmPassword->text() != edtOpenPassword->text())
            return refuse(LoadResString(3135), edtOpenPassword);
        // Deploy takes the first of each tag and reads up to the next closing one: these characters in a value
        // would cut it or bring in another value.
        for (controls::Edit* field : {edtName, edtPath, edtOpenPassword}) {
            if (!fitsTagText(field->text()))
                return refuse(QString::fromLatin1(kMsgTagCharacters), field);
        }
        if (!outputAccepted())
            return;
        // Tells DoDeploy, once showModal returns, that Save was accepted.
        m_result = true;
        hide();
    } catch (...) {
        win::logSwallowed(lcDeploy(), "frmDeploy::btnSave_Click", "the dialog stays open");
    }
}

void frmDeploy::btnCancel_Click()
{
    hide();
}

void frmDeploy::btnPath_Click()
{
    try {
        // Without a connection there is no host to ask for a folder.
        if (!m_global)
            return;
        const com::Object app = m_global->hostApp();
        if (!app)
            return;
        // Only a Show result of -1 takes the first selected item into edtPath; any other result
        // leaves the folder as it was.
        const com::Object dialog = app.callObject(QStringLiteral("FileDialog"), {4});
        dialog.put(QStringLiteral("AllowMultiSelect"), false);
        if (dialog.call(QStringLiteral("Show")).toInt() == -1)
            edtPath->setText(dialog.call(QStringLiteral("SelectedItems"), {1}).toString());
    } catch (...) {
        win::logSwallowed(lcDeploy(), "frmDeploy::btnPath_Click", "the folder stays as it was");
    }
}
