/*
 * Puts the file dialog's question to the application and keeps the paths that come back, for
 * SelectedItems.
 */
#include "office/FileDialog.h"

#include "com/Errors.h"
#include "office/OfficeApplication.h"
#include "win/Error.h"

namespace office {

FileDialog::FileDialog(OfficeApplication* app, int type) : m_app(app), m_type(type) {}

int FileDialog::Show()
{
    if (!m_app)
        throw com::objectDisconnected();
    ++m_shown;
    m_selected.clear();
    // A confirmation that brings no path counts as cancelled. Without multi-select, only the first
    // of several paths is kept.
    const bool confirmed = m_app->answerFileDialog(*this) && !m_selected.isEmpty();
    if (!confirmed)
        m_selected.clear();
    else if (!m_multi && m_selected.size() > 1)
        m_selected = m_selected.mid(0, 1);
    // -1 is the Basic True.
    return confirmed ? -1 : 0;
}

QVariant FileDialog::SelectedItems(const QVariant& index) const
{
    if (!index.isValid())
        return m_selected;
    const int i = index.toInt();
    if (i < 1 || i > m_selected.size())
        throw win::Error(win::kErrInvalidArgument, QStringLiteral("Invalid procedure call or argument"));
    return m_selected[i - 1];
}

} // namespace office
