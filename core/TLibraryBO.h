#pragma once

#include "TLibraryStorage.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <memory>

class TConfigBO;
class TConfigVO;

// The one way to the documents of the current library: every call goes to the local storage or to the FTP
// storage, chosen by the current library's isFtp flag at the start of that call. Also the home of the rules that
// every storage and every reader of tree keys shares:
//   tree key: root "\", a folder's key is its parent's key, its name and "\", a document's key is its folder's
//   key and its file name;
//   node images: 1 root, 2 folder, 3 workbook, 4 word-processing document, 5 presentation (bitmaps 101-105).
class TLibraryBO
{
public:
    static constexpr int kImageRoot = 1;
    static constexpr int kImageFolder = 2;
    static constexpr int kImageWorkbook = 3;
    static constexpr int kImageWord = 4;
    static constexpr int kImagePresentation = 5;
    static constexpr int kFirstBitmap = 101; // image n is bitmap 100 + n

    // `changeFilePassword` is the host's per-file step of the lock-password walk.
    TLibraryBO(TConfigBO& config, ChangeFilePasswordFn changeFilePassword);
    ~TLibraryBO();
    TLibraryBO(const TLibraryBO&) = delete;
    TLibraryBO& operator=(const TLibraryBO&) = delete;

    // The node LoadTree expands and selects at its end; "\" at first, kept across reloads.
    QString SelectedKey = QStringLiteral("\\");

    void checkRootExist();
    // True when the storage did it (TLibraryStorage); false on every failure, never an error.
    bool AddFolder(const QString& parent, const QString& name);
    bool ModifyFolder(const QString& parent, const QString& OldName, const QString& NewName);
    bool DeleteFolder(const QString& parent, const QString& name);
    bool ModifyFile(const QString& parent, const QString& OldName, const QString& NewName);
    bool DeleteFile(const QString& parent, const QString& name);
    // Unlike the operations above, raises when the storage cannot tell: callers about to save must not guess.
    bool FileExists(const QString& parent, const QString& name);
    // Clears and refills the whole tree, then expands and selects SelectedKey. Ends quietly on any error (a
    // SelectedKey that names no node too); the nodes added so far stay.
    void LoadTree(controls::TreeView& tree);
    // Adds the subfolders and documents below the existing folder node `key` (its old children removed first by
    // the caller).
    void LoadTreeNode(controls::TreeView& tree, const QString& key);
    // The lock-password walk over every document. Errors of a local walk reach the caller.
    void ChangeLockPassword(const QString& oldpassword, const QString& newpassword, controls::ProgressBar& pb,
                            controls::TextBox& edt);
    qint32 getLibSize();

    // The kind of a library file as its node image (3, 4 or 5), 0 when it has none. An owner file ("~$...") has
    // none; else the two characters from the deciding "." at `dot`, lower-cased, decide: ".x" workbook, ".p"
    // presentation, ".d" word-processing document; dot -1 (no ".") is no kind. FTP listings decide by the first
    // ".", local files by the last (the extension their short names would carry).
    static int DocumentImage(QStringView name, qsizetype dot);
    // Whether the configuration shows documents of that image in the tree.
    static bool IsShown(int image, const TConfigVO& config);

    // Puts another FTP storage in place of the built-in one (tests).
    void setFtpStorage(std::unique_ptr<TLibraryStorage> storage);

private:
    bool IsFtpLib();
    TLibraryStorage* storage(); // null when the current library's storage is missing
    // Runs a folder or document operation on the current storage: false when there is none or its
    // configuration cannot be read.
    bool quietly(const char* where, const std::function<bool(TLibraryStorage&)>& operation);

    TConfigBO& m_config;
    std::unique_ptr<TLibraryStorage> m_local;
    std::unique_ptr<TLibraryStorage> m_ftp;
};
