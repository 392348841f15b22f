#pragma once

#include "office/OfficeExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace office {

class OfficeApplication;

inline constexpr int msoFileDialogSaveAs = 2;
inline constexpr int msoFileDialogFolderPicker = 4;

// Application.FileDialog(type): save-as (2) or folder picker (4). Show gives -1 when the user confirmed and 0 when
// not; SelectedItems(1) is then the chosen path. Who answers is the application's business (a test or a dialog).
// Each call of Application.FileDialog makes one, owned by the references to it; once its application is gone,
// Show fails.
class OFFICE_EXPORT FileDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Type READ Type)
    Q_PROPERTY(QString InitialFileName READ InitialFileName WRITE setInitialFileName)
    Q_PROPERTY(bool AllowMultiSelect READ AllowMultiSelect WRITE setAllowMultiSelect)
    Q_PROPERTY(QString Title READ Title WRITE setTitle)

public:
    FileDialog(OfficeApplication* app, int type);
    int Type() const { return m_type; }
    QString InitialFileName() const { return m_initial; }
    void setInitialFileName(const QString& name) { m_initial = name; }
    bool AllowMultiSelect() const { return m_multi; }
    void setAllowMultiSelect(bool on) { m_multi = on; }
    QString Title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    Q_INVOKABLE int Show();
    // With an index from 1 the chosen path, without one the whole list.
    Q_INVOKABLE QVariant SelectedItems(const QVariant& index = QVariant()) const;

    QStringList selected() const { return m_selected; }
    void setSelected(const QStringList& paths) { m_selected = paths; }
    int timesShown() const { return m_shown; }

private:
    QPointer<OfficeApplication> m_app;
    int m_type;
    QString m_initial;
    QString m_title;
    bool m_multi = false;
    int m_shown = 0;
    QStringList m_selected;
};

} // namespace office
