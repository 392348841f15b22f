/*
 * Hooks Excel's workbook events to the shared rules and writes each returned Cancel value back
 * into the event's argument list.
 */
#include "CExcelEvent.h"

namespace {
constexpr int kMsgWorkbookModified = 2561;
}

void CExcelEvent::hook()
{
    on(QStringLiteral("WorkbookActivate"), [this](QVariantList& args) {
        const com::Object wb = com::toObject(args[0]);
        // The caption goes to Excel's active window, the window of the workbook just activated.
        activated(wb, [&wb](const QString& caption) {
            wb.getObject(QStringLiteral("Application"))
                .getObject(QStringLiteral("ActiveWindow"))
                .put(QStringLiteral("Caption"), caption);
        });
    });
    // Excel asks its own question for a plain local workbook.
    on(QStringLiteral("WorkbookBeforeClose"), [this](QVariantList& args) {
        args[1] = beforeClose(com::toObject(args[0]), args[1].toBool(), false, kMsgWorkbookModified);
    });
    on(QStringLiteral("WorkbookBeforeSave"), [this](QVariantList& args) {
        // args[1] is SaveAsUI and args[2] is Cancel; the result replaces Cancel.
        args[2] = beforeSave(com::toObject(args[0]), args[1].toBool(), args[2].toBool());
    });
}
