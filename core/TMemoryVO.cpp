/*
 * Fills in the working-copy password on first use and cuts the caption from the tree key.
 */
#include "TMemoryVO.h"

#include "modString.h"

QString TMemoryVO::getVirtualPassword(const QString& p)
{
    if (!cryptvo)
        return {};
    if (cryptvo->password.isEmpty())
        cryptvo->password = p.isEmpty() ? modString::RandomLetters(12) : p;
    return cryptvo->password;
}

QString TMemoryVO::getCaption() const
{
    // Only backslashes split the key, so \Reports\Budget.xls gives Budget.xls.
    const qsizetype at = realname.lastIndexOf(QLatin1Char('\\'));
    return at < 0 ? realname : realname.mid(at + 1);
}
