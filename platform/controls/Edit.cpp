#include "Edit.h"

namespace controls {

Edit::Edit(QWidget* parent, const QString& name) : QLineEdit(parent)
{
    setObjectName(name);
}

void Edit::setPasswordChar(QChar character)
{
    m_passwordChar = character;
    if (character.isNull()) {
        setEchoMode(QLineEdit::Normal);
        setStyleSheet(QString());
        return;
    }
    setEchoMode(QLineEdit::Password);
    // The style's own mask character (a bullet) is replaced by the one asked for.
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(character.unicode()));
}

} // namespace controls
