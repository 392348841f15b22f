#pragma once

#include "controls/ControlsExport.h"

#include <QString>
#include <QWidget>
#include <vector>

class QPlainTextEdit;

namespace controls {

// The multi-line text control: `Text` exactly as set (line breaks "\r\n" kept), shown read-only.
class CONTROLS_EXPORT TextBox : public QWidget
{
    Q_OBJECT

public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& text);
    // Same as setText(line + "\r\n" + Text()), without copying the whole text on every line: a log that grows
    // by one line per document stays linear.
    void PrependLine(const QString& line);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QPlainTextEdit* m_edit;
    mutable QString m_text;
    mutable std::vector<QString> m_prepended; // newest last
    bool m_stale = false;                     // the shown text lags behind m_text
};

} // namespace controls
