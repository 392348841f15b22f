/*
 * Routes BrowseForFolder to the newest FolderBrowserAnswers when one lives, and otherwise to a
 * directory dialog. The answer objects form a stack through a single static pointer: each
 * constructor pushes itself and remembers the previous one, and each destructor restores it. They
 * must therefore be destroyed in the reverse order of their creation.
 */
#include "FolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>

namespace controls {

namespace {

FolderBrowserAnswers*& answering()
{
    static FolderBrowserAnswers* current = nullptr;
    return current;
}

} // namespace

QString BrowseForFolder(QWidget* owner, const QString& title)
{
    if (FolderBrowserAnswers* answers = answering())
        return answers->take(title);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // Nobody could choose a folder here; a browser that waited would wait forever.
        qWarning("Folder browser \"%s\" shown with nobody to answer it", qPrintable(title));
        return {};
    }
    const QString folder = QFileDialog::getExistingDirectory(
        owner, title, QString(), QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled dialog gives an empty path; a chosen folder is converted to native separators.
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}

FolderBrowserAnswers::FolderBrowserAnswers() : m_previous(answering())
{
    answering() = this;
}

FolderBrowserAnswers::~FolderBrowserAnswers()
{
    answering() = m_previous;
}

FolderBrowserAnswers& FolderBrowserAnswers::answer(const QString& folder)
{
    m_answers.append(folder);
    return *this;
}

QString FolderBrowserAnswers::take(const QString& title)
{
    m_titles.append(title);
    // The title is recorded even when no answer is queued.
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

} // namespace controls
