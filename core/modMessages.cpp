#include "modMessages.h"

#include "Settings.h"
#include "win/Resources.h"

QString LoadResString(int id)
{
    QString text = win::LoadResString(id);
    text.replace(QStringLiteral("{defaultLockPassword}"), settings().defaultLockPassword);
    return text;
}
