// The Database window's "Reports" page: the customer, site and supplier lists on the screen,
// the printer, in a file or attached to a new e-mail.

#include "TfrmDatabase.h"

#include "AppError.h"
#include "ReportExport.h"
#include "ReportOutput.h"
#include "SendMail.h"
#include "TDataModuleRptDb.h"
#include "TfrmReportLayout.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace
{

// Layout dialog millimetres as the list reports take them.
constexpr double kLayoutUnitsPerMm = 2.777;

// Rounds to the nearest whole unit: 10 mm gives lround(27.77) = 28, and 0 stays 0, which
// reportCommand treats as not set.
int layoutUnits(int mm)
{
    return int(std::lround(mm * kLayoutUnitsPerMm));
}

} // namespace

// Returns the list from reportSaveFilters by reference.
const QStringList &TfrmDatabase::saveFilters()
{
    return reportSaveFilters();
}

// Builds the report list, the destination and export-format choices, and the Layout and Report
// buttons. Each entry's text also names its report's template and suggested file. Screen, Pdf and
// Show Setup start selected, and export options start off.
QWidget *TfrmDatabase::buildReportsPage()
{
    auto *page = new QWidget(pcMain);
    page->setObjectName(QStringLiteral("tsReports"));

    tvReports = new QTreeWidget(page);
    tvReports->setObjectName(QStringLiteral("tvReports"));
    tvReports->setHeaderHidden(true);
    tvReports->setRootIsDecorated(false);
    tvReports->setMinimumWidth(260);
    for (const char *entry : {"Customers", "Sites", "Suppliers"})
        new QTreeWidgetItem(tvReports, {QString::fromLatin1(entry)});

    auto *reportTo = new QGroupBox(QStringLiteral("Report to"), page);
    auto *rl = new QVBoxLayout(reportTo);
    rbScreen = new QRadioButton(QStringLiteral("Screen"), reportTo);
    rbPrinter = new QRadioButton(QStringLiteral("Printer"), reportTo);
    rbFile = new QRadioButton(QStringLiteral("File"), reportTo);
    rbEmail = new QRadioButton(QStringLiteral("Email"), reportTo);
    for (QRadioButton *rb : {rbScreen, rbPrinter, rbFile, rbEmail})
        rl->addWidget(rb);
    rbScreen->setChecked(true);

    cbShowSetup = new QCheckBox(QStringLiteral("Show Setup"), page);
    cbShowSetup->setChecked(true);
    cbShowExportOptions = new QCheckBox(QStringLiteral("Show Export Options"), page);
    cbShowExportOptions->setToolTip(QStringLiteral("provides extra export options on report to file"));

    auto *exportAs = new QGroupBox(QStringLiteral("Export File As"), page);
    auto *el = new QVBoxLayout(exportAs);
    rbPdf = new QRadioButton(QStringLiteral("Pdf"), exportAs);
    rbRtf = new QRadioButton(QStringLiteral("Rtf"), exportAs);
    rbCsv = new QRadioButton(QStringLiteral("Csv"), exportAs);
    rbHtml = new QRadioButton(QStringLiteral("Html"), exportAs);
    for (QRadioButton *rb : {rbPdf, rbRtf, rbCsv, rbHtml})
        el->addWidget(rb);
    rbPdf->setChecked(true);

    btnLayout = new QPushButton(QStringLiteral("Layout"), page);
    btnReport = new QPushButton(QStringLiteral("Report"), page);

    auto *side = new QVBoxLayout;
    side->addWidget(reportTo);
    side->addWidget(cbShowSetup);
    side->addWidget(cbShowExportOptions);
    side->addWidget(exportAs);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLayout);
    buttons->addWidget(btnReport);
    side->addLayout(buttons);
    side->addStretch(1);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(tvReports, 1);
    layout->addLayout(side);
    layout->addStretch(2);

    connect(btnReport, &QPushButton::clicked, this, [this] { btnReportClick(); });
    connect(tvReports, &QTreeWidget::itemDoubleClicked, this, [this] { btnReportClick(); });
    connect(btnLayout, &QPushButton::clicked, this, [this] { btnLayoutClick(); });
    // The file dialog's type follows the export kind.
    for (auto [rb, index] : {std::pair{rbPdf, 1}, std::pair{rbCsv, 2}, std::pair{rbRtf, 3}, std::pair{rbHtml, 4}})
        connect(rb, &QRadioButton::toggled, this, [this, index](bool on) {
            // Only the button being switched on writes the index; the one switched off fires
            // toggled too, with false.
            if (on)
                SaveDialogFilterIndex = index;
        });
    return page;
}

// Any std::exception from the run is shown. An AppError shows its own message; anything else shows
// what(), read in the local 8-bit encoding.
void TfrmDatabase::btnReportClick()
{
    try {
        reportCommand();
    } catch (const std::exception &e) {
        const auto *app = dynamic_cast<const AppError *>(&e);
        prompts().error(app ? app->message() : QString::fromLocal8Bit(e.what()));
    }
}

// Runs the first selected report: loads its template, binds the report data module, applies layout
// values and prepares it. It then previews, prints, exports, or exports and mails. Each output
// uses the owner's hook when one is set and the built-in routine otherwise. A prepare that returns
// false ends the run with no message.
void TfrmDatabase::reportCommand()
{
    const QList<QTreeWidgetItem *> selected = tvReports->selectedItems();
    if (selected.isEmpty())
        return;
    const QString entry = selected.first()->text(0);
    SaveDialog.directory = m_folders.ExportDir;
    // The suggested name begins with a space after the folder.
    SaveDialog.fileName = m_folders.ExportDir + QStringLiteral("/") + QStringLiteral(" ") + entry;
    m_lastExport.clear();

    frxReport1.clear();
    // Show Setup decides whether printing shows the print dialog.
    const bool showPrintDialog = cbShowSetup->isChecked();
    frxReport1.loadFromFile(Report::templatePath(m_folders.ReportDir, entry));
    FdmRptDb->bindTo(frxReport1);
    // Only values above zero override the template's title band height and page margins; each is
    // divided by Report::kUnitsPerMm first.
    if (FTitleHeight > 0)
        if (ReportBand *b = frxReport1.findBand(QStringLiteral("ReportTitle1")))
            b->height = FTitleHeight / Report::kUnitsPerMm;
    if (FMarginTop > 0)
        frxReport1.page.margins.setTop(FMarginTop / Report::kUnitsPerMm);
    if (FMarginBottom > 0)
        frxReport1.page.margins.setBottom(FMarginBottom / Report::kUnitsPerMm);

    if (!::prepareReport(frxReport1, this))
        return;

    if (rbScreen->isChecked()) {
        if (previewReport)
            previewReport(frxReport1.prepared());
        else
            ::previewReport(frxReport1.prepared(), this);
    } else if (rbPrinter->isChecked()) {
        if (printReport)
            printReport(frxReport1.prepared(), showPrintDialog);
        else
            ::printReport(frxReport1.prepared(), showPrintDialog, this);
    } else if (rbFile->isChecked() || rbEmail->isChecked()) {
        // Mail only follows an export that wrote something, and it attaches the first file.
        // FEmailFile is emptied again once the mail is handed on.
        if (exportToFile() && rbEmail->isChecked()) {
            FEmailFile = m_lastExport.value(0);
            if (mailReport)
                mailReport(FEmailFile);
            else
                SendMail(QString(), QString(), QString(), QString(), QString(), QString(), {FEmailFile}, true);
            FEmailFile.clear();
        }
    }
}

// With export options off, the user picks the file name here. With them on, the suggested name is
// kept and the exporter shows its own options dialog. The format's extension is appended to the
// name and CSV uses a comma. The result is true only when the exporter returned at least one file.
bool TfrmDatabase::exportToFile()
{
    QString name = SaveDialog.fileName;
    if (!cbShowExportOptions->isChecked()) {
        const std::optional<QString> file = askReportFileName(SaveDialog, SaveDialogFilterIndex, false);
        if (!file)
            return false;
        name = *file;
    }
    ReportExporter exporter(reportFormatOfFilter(SaveDialogFilterIndex));
    exporter.fileName = name + ReportExporter::extension(exporter.format);
    exporter.showDialog = cbShowExportOptions->isChecked();
    exporter.csv.separator = QLatin1Char(',');
    m_lastExport = ::exportReport(frxReport1.prepared(), exporter, this);
    return !m_lastExport.isEmpty();
}

// Opens the layout dialog and, however it closes, reads its three margins and keeps them in layout
// units for the next report. For example, a 15 mm top margin becomes lround(41.655) = 42.
void TfrmDatabase::btnLayoutClick()
{
    TfrmReportLayout dlg(m_folders.ProgramIni, this);
    dlg.showHelp = showHelp;
    dlg.doShellExecute = doShellExecute;
    dlg.FEstVideos = FEstVideos;
    dlg.exec();
    // The layout values in the list reports' units; the title margin sizes the title band.
    FTitleHeight = layoutUnits(dlg.seMarginTitle->value());
    FMarginTop = layoutUnits(dlg.seMarginTop->value());
    FMarginBottom = layoutUnits(dlg.seMarginBottom->value());
}
