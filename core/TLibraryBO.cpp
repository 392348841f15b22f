#include "TLibraryBO.h"

#include "Logging.h"
#include "TConfigBO.h"
#include "TLibraryFtpBO.h"
#include "TLibraryLocalBO.h"
#include "controls/TreeView.h"
#include "win/Error.h"
#include "win/Swallowed.h"

TLibraryBO::TLibraryBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword)
    : m_config(config), m_local(std::make_unique<TLibraryLocalBO>(config, changeFilePassword)),
      m_ftp(std::make_unique<TLibraryFtpBO>(config, std::move(changeFilePassword)))
{
}

TLibraryBO::~TLibraryBO() = default;

void TLibraryBO::setFtpStorage(std::unique_ptr<TLibraryStorage> storage)
{
    m_ftp = std::move(storage);
}

bool TLibraryBO::IsFtpLib()
{
    return m_config.curLib()->isFtp();
}

TLibraryStorage* TLibraryBO::storage()
{
    return IsFtpLib() ? m_ftp.get() : m_local.get();
}

int TLibraryBO::DocumentImage(QStringView name, qsizetype dot)
{
    if (name.startsWith(u"~$") || dot < 0 || dot + 1 >= name.size())
        return 0;
    switch (name[dot + 1].toLower().unicode()) {
    case 'x':
        return kImageWorkbook;
    case 'p':
        return kImagePresentation;
    case 'd':
        return kImageWord;
    default:
        return 0;
    }
}

bool TLibraryBO::IsShown(int image, const TConfigVO& config)
{
    switch (image) {
    case kImageWorkbook:
        return config.isExcelLib();
    case kImageWord:
        return config.isWordLib();
    case kImagePresentation:
        return config.isPowerPointLib();
    default:
        return false;
    }
}

// The folder and document operations (false), the count and the partial loads end quietly: the storages trap their own
// errors, and these traps cover a configuration that cannot be read.

bool TLibraryBO::quietly(const char* where, const std::function<bool(TLibraryStorage&)>& operation)
{
    try {
        TLibraryStorage* s = storage();
        return s && operation(*s);
    } catch (...) {
        win::logSwallowed(lcCore(), where, "a configuration that cannot be read leaves the operation undone");
        return false;
    }
}

void TLibraryBO::checkRootExist()
{
    try {
        if (TLibraryStorage* s = storage())
            s->checkRootExist();
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::checkRootExist",
                          "a configuration that cannot be read leaves the operation undone");
    }
}

bool TLibraryBO::AddFolder(const QString& parent, const QString& name)
{
    return quietly("TLibraryBO::AddFolder", [&](TLibraryStorage& s) { return s.AddFolder(parent, name); });
}

bool TLibraryBO::ModifyFolder(const QString& parent, const QString& OldName, const QString& NewName)
{
    return quietly("TLibraryBO::ModifyFolder",
                   [&](TLibraryStorage& s) { return s.ModifyFolder(parent, OldName, NewName); });
}

bool TLibraryBO::DeleteFolder(const QString& parent, const QString& name)
{
    return quietly("TLibraryBO::DeleteFolder", [&](TLibraryStorage& s) { return s.DeleteFolder(parent, name); });
}

bool TLibraryBO::ModifyFile(const QString& parent, const QString& OldName, const QString& NewName)
{
    return quietly("TLibraryBO::ModifyFile",
                   [&](TLibraryStorage& s) { return s.ModifyFile(parent, OldName, NewName); });
}

bool TLibraryBO::DeleteFile(const QString& parent, const QString& name)
{
    return quietly("TLibraryBO::DeleteFile", [&](TLibraryStorage& s) { return s.DeleteFile(parent, name); });
}

bool TLibraryBO::FileExists(const QString& parent, const QString& name)
{
    TLibraryStorage* s = storage();
    if (!s)
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("The library cannot be reached"));
    return s->FileExists(parent, name);
}

void TLibraryBO::LoadTree(controls::TreeView& tree)
{
    try {
        tree.Nodes().Clear();
        if (tree.Icons().Count() == 0) {
            for (int image = kImageRoot; image <= kImagePresentation; ++image)
                tree.Icons().LoadBitmapFromResource(kFirstBitmap - 1 + image, image);
        }
        const bool ftp = IsFtpLib();
        tree.Nodes().Add(QString(), 0, QStringLiteral("\\"), m_config.curLib()->name(), kImageRoot);
        if (TLibraryStorage* s = ftp ? m_ftp.get() : m_local.get())
            s->LoadRootNode(tree, QStringLiteral("\\"));
        controls::TreeNode selected = tree.Nodes()(SelectedKey);
        selected.setExpanded(true);
        selected.setSelected(true);
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::LoadTree",
                          "a configuration that cannot be read leaves the operation undone");
    }
}

void TLibraryBO::LoadTreeNode(controls::TreeView& tree, const QString& key)
{
    try {
        if (TLibraryStorage* s = storage())
            s->LoadRootNode(tree, key);
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::LoadTreeNode",
                          "a configuration that cannot be read leaves the operation undone");
    }
}

void TLibraryBO::ChangeLockPassword(const QString& oldpassword, const QString& newpassword, controls::ProgressBar& pb,
                                    controls::TextBox& edt)
{
    if (TLibraryStorage* s = storage())
        s->ChangeLockPassword(oldpassword, newpassword, pb, edt);
}

qint32 TLibraryBO::getLibSize()
{
    try {
        TLibraryStorage* s = storage();
        return s ? s->getLibSize() : 0;
    } catch (...) {
        win::logSwallowed(lcCore(), "TLibraryBO::getLibSize", "a library that cannot be counted counts 0");
        return 0;
    }
}
