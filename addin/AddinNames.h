#pragma once

#include <QString>
#include <QStringList>

// The names by which Office and the other programs reach the add-in and the applications.
namespace addin {

inline const QString kProgId = QStringLiteral("Dossara.DossaraConnector");
inline const QString kWordClass = QStringLiteral("Word.Application");
inline const QString kExcelClass = QStringLiteral("Excel.Application");
inline const QString kPowerPointClass = QStringLiteral("PowerPoint.Application");
// The Office applications that load the add-in, as their "Addins" registry keys name them.
inline const QStringList kOfficeApps = {QStringLiteral("Word"), QStringLiteral("Excel"), QStringLiteral("PowerPoint")};

} // namespace addin
