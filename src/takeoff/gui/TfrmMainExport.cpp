// The main window's plan export as a bitmap: the marked-up plan at the image's own resolution.
#include "TPlanCommands.h"

#include "TfrmMain.h"

#include "AppError.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "ExportNames.h"
#include "PlanImage.h"
#include "PlanView.h"
#include "Prompts.h"
#include "TdmPlan.h"

#include <QCheckBox>
#include <QFileInfo>

void TPlanCommands::ExportPlan(const QString &format)
{
    if (!FMain.CheckProjectOpen())
        return;
    // JPEG and PDF go through the report engine's own export.
    if (format != QLatin1String("BMP"))
        return;
    try {
        SaveExportImageAsBmp();
    } catch (const AppError &e) {
        prompts().error(QStringLiteral("Error Exporting Plan. \r") + e.message());
    } catch (const std::bad_alloc &) {
        prompts().error(QStringLiteral("Error Exporting Plan. \rOut of memory"));
    }
}

void TPlanCommands::SaveExportImageAsBmp()
{
    Prompts::FileDialog dialog;
    dialog.title = QStringLiteral("Export Plan To Bmp");
    dialog.directory = FMain.FFolders.ExportDir;
    // The plan's own name, as the JPEG and PDF exports offer it.
    dialog.fileName = QFileInfo(PlanExportFileName(QString(), dm().FProject,
                                                   FMain.controls().dbluPlan->currentText(), QStringLiteral(".bmp")))
                          .fileName();
    dialog.filter = QStringLiteral("Bitmaps (*.bmp)");
    dialog.defaultSuffix = QStringLiteral("bmp");
    const std::optional<QString> file = prompts().saveFile(dialog);
    if (!file || file->isEmpty())
        return;
    const Db::BusyScope busy;
    const QImage picture = FMain.pages().planView->renderExport(FMain.controls().cbSnap->isChecked(), FMain.FSnap);
    PlanImage::saveBmp(picture, *file);
    prompts().information(ExportedText({*file}));
}
