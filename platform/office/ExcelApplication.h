#pragma once

#include "office/OfficeExport.h"

#include "office/OfficeApplication.h"

namespace office {

// The simulated Excel. Open and Add raise WorkbookActivate for the new workbook; Save and SaveAs raise
// WorkbookBeforeSave (Cancel stops the write); Close raises WorkbookBeforeClose (Cancel keeps the workbook), then
// Excel's own question for unsaved changes, then WorkbookActivate of the workbook that comes forward.
class OFFICE_EXPORT ExcelApplication : public OfficeApplication
{
    Q_OBJECT
    Q_PROPERTY(QObject* Workbooks READ documentsObject CONSTANT)
    Q_PROPERTY(QObject* ActiveWorkbook READ ActiveWorkbook)
    Q_PROPERTY(QString DefaultFilePath READ DefaultFilePath WRITE setDefaultFilePath)

public:
    explicit ExcelApplication(const QString& version, QObject* parent = nullptr);
    QObject* documentsObject() const;
    // Nothing when no workbook is open.
    QObject* ActiveWorkbook() const;
    QString DefaultFilePath() const { return m_defaultFilePath; }
    void setDefaultFilePath(const QString& path) { m_defaultFilePath = path; }

    void raiseBeforeSave(Document* document, bool saveAsUi, bool& cancel) override;
    void raiseBeforeClose(Document* document, bool& cancel) override;
    void raiseOpened(Document* document) override { Q_UNUSED(document); }
    void raiseCreated(Document* document) override { Q_UNUSED(document); }
    void raiseActivation(DocumentWindow* previous, DocumentWindow* next) override;

signals:
    void WorkbookActivate(QObject* Wb);
    void WorkbookBeforeClose(QObject* Wb, bool& Cancel);
    void WorkbookBeforeSave(QObject* Wb, bool SaveAsUI, bool& Cancel);

protected:
    QString frameClass() const override { return QStringLiteral("XLMAIN"); }
    QString baseName() const override { return QStringLiteral("Book"); }
};

} // namespace office
