#pragma once

#include <QList>
#include <QString>

class QWidget;

// The shell's folder browser: file-system folders only. Tests answer it in advance through FolderBrowserAnswers,
// so that no browser waits for a person in a test.
namespace controls {

// The chosen folder's native path; empty when the browser was cancelled.
QString BrowseForFolder(QWidget* owner, const QString& title);

// While an object of this class lives, BrowseForFolder shows nothing: it records the title and answers with the
// next queued folder, or as cancelled when none is queued. Objects nest; the newest answers.
class FolderBrowserAnswers
{
public:
    FolderBrowserAnswers();
    ~FolderBrowserAnswers();
    FolderBrowserAnswers(const FolderBrowserAnswers&) = delete;
    FolderBrowserAnswers& operator=(const FolderBrowserAnswers&) = delete;

    // An empty folder answers as cancelled.
    FolderBrowserAnswers& answer(const QString& folder);
    const QList<QString>& titles() const { return m_titles; }

private:
    friend QString BrowseForFolder(QWidget*, const QString&);
    QString take(const QString& title);

    QList<QString> m_answers;
    QList<QString> m_titles;
    FolderBrowserAnswers* m_previous = nullptr;
};

} // namespace controls
