#include "MessageLoop.h"

#include <QCoreApplication>

namespace win {

void DoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace win
