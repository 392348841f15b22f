#pragma once

#include <QList>
#include <QString>

// The pane control's own copy of the texts it shows, by the numbers of the message table.
namespace panecontrol {

QString paneCaption(int id); // "" for a number the control does not carry
QList<int> paneCaptionIds();

} // namespace panecontrol
