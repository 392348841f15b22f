/*
 * Specializes the Office application as Excel. Its workbook collection, active workbook,
 * before-save and before-close hooks, and activation changes are exposed under Excel's own
 * property and event names.
 */
#include "office/ExcelApplication.h"

#include "office/Document.h"
#include "office/DocumentWindow.h"
#include "office/Documents.h"

#include <QStandardPaths>

namespace office {

ExcelApplication::ExcelApplication(const QString& version, QObject* parent)
    : OfficeApplication(AppKind::Excel, version, parent)
{
    // DefaultFilePath starts at the user's documents folder.
    m_defaultFilePath = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    relayout();
}

QObject* ExcelApplication::documentsObject() const
{
    return documents();
}

QObject* ExcelApplication::ActiveWorkbook() const
{
    return activeDocument();
}

void ExcelApplication::raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel)
{
    emit WorkbookBeforeSave(document, saveAsUi, cancel);
}

void ExcelApplication::raiseBeforeClose(Document* document, bool& cancel)
{
    emit WorkbookBeforeClose(document, cancel);
}

void ExcelApplication::raiseActivation(DocumentWindow* previous, DocumentWindow* next)
{
    // Moving between two windows of the same workbook raises nothing. An activation with no
    // previous window always raises the event.
    if (next && (!previous || previous->document() != next->document()))
        emit WorkbookActivate(next->document());
}

} // namespace office
