#include "modMessages.h"

#include "Settings.h"
#include "controls/Captions.h"
#include "win/Resources.h"

QString LoadResString(int id)
{
    QString text = win::LoadResString(id);
    text.replace(QStringLiteral("{defaultLockPassword}"), settings().defaultLockPassword);
    return text;
}

namespace {
// Forms of every program that carries the core load their captions from this table.
const bool captionsFromMessageTable = (controls::setCaptionLoader(&LoadResString), true);
} // namespace
