/*
 * Runs the material takeoff reports: the user picks a scope in the tree, plan items or detailed
 * materials, cost and time columns and a target, and reportCommand does the rest. It consolidates
 * the scope's data through dmReport, attaches the data, header and plan datasets to frxReport1,
 * loads the template matching the display choices, applies the layout values and prepares the
 * report, then previews, prints, exports, or exports and mails it. FormCreate loads the display
 * choices and layout values from the program ini; FormClose saves the choices. SaveDialog and
 * SaveDialogFilterIndex keep the export name and type between reports.
 */
#include "TfrmReport.h"

#include "ExportNames.h"
#include "IniFile.h"
#include "ReportHelp.h"
#include "ReportOutput.h"
#include "SendMail.h"
#include "TdmPlan.h"
#include "TfrmReportLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

const QString kLayoutSection = QStringLiteral("QVXReportSettings");

// Writes the True/False text that FormCreate's flag reads back.
QString boolText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

// The busy cursor for as long as the object lives.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

const QString kChooseScope =
    QStringLiteral("Choose what the report covers under Report Selection (All Plans, the selected plan or the "
                   "selected section), then click Report.");

} // namespace

const QStringList &TfrmReport::saveFilters()
{
    return reportSaveFilters();
}

TfrmReport::TfrmReport(TdmPlan *dmPlan, const TFolders &folders, QWidget *parent)
    : QDialog(parent), m_dmPlan(dmPlan), m_folders(folders)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Reports"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildWindow();
    FormCreate();
}

// Detaches every dataset that reportCommand and the display buttons attach to frxReport1.
TfrmReport::~TfrmReport()
{
    frxReport1.removeDataset(QStringLiteral("frdsReport"));
    frxReport1.removeDataset(QStringLiteral("frdsHeader"));
    frxReport1.removeDataset(QStringLiteral("frxDBDataset1"));
}

void TfrmReport::buildWindow()
{
    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);

    tvReports = new QTreeWidget(this);
    tvReports->setColumnCount(1);
    tvReports->setHeaderLabels({QStringLiteral("Report Selection")});
    tvReports->setRootIsDecorated(false);
    tvReports->setMinimumWidth(260);
    // Each scope item carries its state under StateRole; reportCommand reads it back to choose
    // what to consolidate.
    for (auto [state, text] : {std::pair{int(stAllPlans), "All Plans - All Sections"},
                               std::pair{int(stSelectedPlan), "Selected Plan - All Sections"},
                               std::pair{int(stSelectedSection), "Selected Plan - Selected Section"}}) {
        auto *item = new QTreeWidgetItem(tvReports, {QString::fromLatin1(text)});
        item->setData(0, StateRole, state);
    }
    // The first scope is chosen from the start, so Report always has something to report.
    tvReports->setCurrentItem(tvReports->topLevelItem(0));
    body->addWidget(tvReports, 1);

    auto *side = new QVBoxLayout;
    body->addLayout(side);

    auto *display = new QGroupBox(QStringLiteral("Display"), this);
    auto *dl = new QVBoxLayout(display);
    rbPlanItems = new QRadioButton(QStringLiteral("Takeoff Plan Items"), display);
    rbPlanItems->setToolTip(QStringLiteral("Items as listed on plan grid list showing extended cost and times and "
                                           "'Assembly' quantites where assemlies are used."));
    rbDetailedItems = new QRadioButton(QStringLiteral("Detailed Material Database Items"), display);
    rbDetailedItems->setToolTip(QStringLiteral("Material costs and times from the database - listing extended item "
                                               "quantities of/and all individual items contained within assemblies "
                                               "if used"));
    dl->addWidget(rbPlanItems);
    dl->addWidget(rbDetailedItems);
    cbShowCost = new QCheckBox(QStringLiteral("Show Costs"), display);
    cbShowTime = new QCheckBox(QStringLiteral("Show Time"), display);
    auto *checks = new QHBoxLayout;
    checks->addWidget(cbShowCost);
    checks->addWidget(cbShowTime);
    checks->addStretch();
    dl->addLayout(checks);
    side->addWidget(display);

    auto *reportTo = new QGroupBox(QStringLiteral("Report to"), this);
    auto *rl = new QHBoxLayout(reportTo);
    auto *targets = new QVBoxLayout;
    rbScreen = new QRadioButton(QStringLiteral("Screen"), reportTo);
    rbPrinter = new QRadioButton(QStringLiteral("Printer"), reportTo);
    rbFile = new QRadioButton(QStringLiteral("File"), reportTo);
    rbEmail = new QRadioButton(QStringLiteral("Email"), reportTo);
    for (QRadioButton *rb : {rbScreen, rbPrinter, rbFile, rbEmail})
        targets->addWidget(rb);
    rbScreen->setChecked(true);
    auto *options = new QVBoxLayout;
    cbShowSetup = new QCheckBox(QStringLiteral("Show Setup"), reportTo);
    cbShowSetup->setChecked(true);
    cbShowExportOptions = new QCheckBox(QStringLiteral("Show Export Options"), reportTo);
    cbShowExportOptions->setToolTip(QStringLiteral("provides extra export options on report to file"));
    options->addWidget(cbShowSetup);
    options->addWidget(cbShowExportOptions);
    options->addStretch();
    rl->addLayout(targets);
    rl->addLayout(options);
    side->addWidget(reportTo);

    auto *exportAs = new QGroupBox(QStringLiteral("Export File As"), this);
    auto *el = new QHBoxLayout(exportAs);
    rbPdf = new QRadioButton(QStringLiteral("Pdf"), exportAs);
    rbCsv = new QRadioButton(QStringLiteral("Csv"), exportAs);
    rbRtf = new QRadioButton(QStringLiteral("Rtf"), exportAs);
    rbHtml = new QRadioButton(QStringLiteral("Html"), exportAs);
    for (QRadioButton *rb : {rbPdf, rbCsv, rbRtf, rbHtml})
        el->addWidget(rb);
    rbPdf->setChecked(true);
    side->addWidget(exportAs);
    side->addStretch();

    auto *buttons = new QHBoxLayout;
    btnReport = new QPushButton(QStringLiteral("&Report"), this);
    btnReport->setDefault(true);
    btnReportLayout = new QPushButton(QStringLiteral("Layout"), this);
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnVideo = new QToolButton(this);
    btnVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setToolTip(QStringLiteral("Tutorial - Material Reports"));
    buttons->addWidget(btnReport);
    buttons->addWidget(btnReportLayout);
    buttons->addStretch();
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnVideo);
    root->addLayout(buttons);

    connect(btnReport, &QPushButton::clicked, this, &TfrmReport::btnReportClick);
    // A double click on a scope runs the report, the same as the Report button.
    connect(tvReports, &QTreeWidget::itemDoubleClicked, this, [this] { btnReportClick(); });
    connect(btnReportLayout, &QPushButton::clicked, this, &TfrmReport::BtnReportLayoutClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmReport::btnHelpClick);
    connect(btnVideo, &QToolButton::clicked, this, &TfrmReport::btnVideoClick);
    connect(rbPlanItems, &QRadioButton::clicked, this, &TfrmReport::rbPlanItemsClick);
    connect(rbDetailedItems, &QRadioButton::clicked, this, &TfrmReport::rbDetailedItemsClick);
    // The type buttons set the 1-based filter index in reportSaveFilters' order: Pdf 1, Csv 2, Rtf
    // 3, Html 4; the index is captured by value, so each button keeps its own number.
    int index = 0;
    for (QRadioButton *rb : {rbPdf, rbCsv, rbRtf, rbHtml}) {
        ++index;
        connect(rb, &QRadioButton::clicked, this, [this, index] { SaveDialogFilterIndex = index; });
    }
}

void TfrmReport::FormCreate()
{
    // The layout values are held in the F fields until the layout dialog replaces them, and each
    // report applies them through layoutValues.
    const TReportLayoutValues v = ReadReportLayout(m_folders.ProgramIni);
    FOverlayImage = v.OverlayImage;
    FShowOverlay = v.ShowOverlay;
    FMarginTop = v.MarginTop;
    FMarginBottom = v.MarginBottom;
    FMarginTitle = v.MarginTitle;
    FOverlayTop = v.OverlayTop;
    FOverlayLeft = v.OverlayLeft;
    FOverlayHeight = v.OverlayHeight;
    FOverlayWidth = v.OverlayWidth;

    const IniFile ini(m_folders.ProgramIni);
    // A missing key reads as False, and any text other than exactly True counts as false.
    const auto flag = [&](const char *key) {
        return ini.readString(kLayoutSection, QString::fromLatin1(key), QStringLiteral("False")) ==
               QLatin1String("True");
    };
    cbShowCost->setChecked(flag("ShowCostChecked"));
    cbShowTime->setChecked(flag("ShowTimeChecked"));
    // setChecked does not emit clicked, so the matching handler is called directly to attach the
    // right dataset.
    if (flag("PlanItemsChecked")) {
        rbPlanItems->setChecked(true);
        rbPlanItemsClick();
    } else {
        rbDetailedItems->setChecked(true);
        rbDetailedItemsClick();
    }

    // The filters are joined with ';;', the separator Qt file dialogs use between filters.
    SaveDialog.filter = saveFilters().join(QStringLiteral(";;"));
    // No overwrite question in the save prompt: exportReport asks once the final name is known.
    SaveDialog.confirmOverwrite = false;
    SaveDialogFilterIndex = 1;
}

void TfrmReport::FormClose()
{
    IniFile ini(m_folders.ProgramIni);
    ini.writeString(kLayoutSection, QStringLiteral("ShowCostChecked"), boolText(cbShowCost->isChecked()));
    ini.writeString(kLayoutSection, QStringLiteral("ShowTimeChecked"), boolText(cbShowTime->isChecked()));
    ini.writeString(kLayoutSection, QStringLiteral("PlanItemsChecked"), boolText(rbPlanItems->isChecked()));
}

// Every way of closing goes through done; m_closed makes the settings save only once, whatever the
// result.
void TfrmReport::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmReport::rbPlanItemsClick()
{
    frxReport1.setDataset(QStringLiteral("frdsReport"), dmReport.planItemsModel());
}

void TfrmReport::rbDetailedItemsClick()
{
    frxReport1.setDataset(QStringLiteral("frdsReport"), &dmReport.mtblReport);
}

TReportLayoutValues TfrmReport::layoutValues() const
{
    TReportLayoutValues v;
    v.OverlayImage = FOverlayImage;
    v.ShowOverlay = FShowOverlay;
    v.MarginTop = FMarginTop;
    v.MarginBottom = FMarginBottom;
    v.MarginTitle = FMarginTitle;
    v.OverlayTop = FOverlayTop;
    v.OverlayLeft = FOverlayLeft;
    v.OverlayHeight = FOverlayHeight;
    v.OverlayWidth = FOverlayWidth;
    return v;
}

// Without a plan module the scope has an empty project.
TReportScope TfrmReport::scope(int scopePlan, int scopeSection) const
{
    return TReportScope{m_dmPlan ? m_dmPlan->FProject : QString(), scopePlan, scopeSection};
}

// The busy cursor stays for the whole consolidation, and the Display choice decides which of the
// two is built.
void TfrmReport::ConsolidateMaterial(int scopePlan, int scopeSection)
{
    BusyCursor busy;
    if (rbPlanItems->isChecked())
        ConsolidatePlanItems(scopePlan, scopeSection);
    else
        ConsolidateMaterials(scopePlan, scopeSection);
}

void TfrmReport::ConsolidatePlanItems(int scopePlan, int scopeSection)
{
    dmReport.ConsolidatePlanItems(scope(scopePlan, scopeSection));
}

void TfrmReport::ConsolidateMaterials(int scopePlan, int scopeSection)
{
    dmReport.ConsolidateMaterials(scope(scopePlan, scopeSection));
}

// Any exception from the run closes the report data and is shown: an AppError with its own
// message, others with what().
void TfrmReport::btnReportClick()
{
    try {
        reportCommand();
    } catch (const std::exception &e) {
        dmReport.CloseReportData();
        const auto *app = dynamic_cast<const AppError *>(&e);
        prompts().error(app ? app->message() : QString::fromLocal8Bit(e.what()));
    }
}

void TfrmReport::reportCommand()
{
    const QList<QTreeWidgetItem *> selected = tvReports->selectedItems();
    // An empty selection gets the hint about choosing a scope instead of a report.
    if (selected.isEmpty()) {
        prompts().information(kChooseScope);
        return;
    }
    QTreeWidgetItem *item = selected.first();
    const int state = item->data(0, StateRole).toInt();
    if (state == -1)
        return;

    Node = item;
    SaveDialog.directory = m_folders.ExportDir;
    // The project code first, then what the report covers, so that the files of several
    // projects and scopes stand apart in one folder.
    SaveDialog.fileName =
        m_folders.ExportDir + QStringLiteral("/") +
        ReportExportName(m_dmPlan ? m_dmPlan->FProject : QString(), state, item->text(0), PlanText, SectionText);
    // Cleared so an earlier export's file is never mailed when this run stops before exporting.
    m_lastExport.clear();

    frxReport1.clear();
    const bool showPrintDialog = cbShowSetup->isChecked();

    // Without a plan module, planId is -1 and sectionId 0.
    const int planId = m_dmPlan ? m_dmPlan->FPlanID : -1;
    const int sectionId = m_dmPlan ? m_dmPlan->FPlanSectionID : 0;
    // All Plans, and any other state, consolidates with plan and section 0; the selected plan
    // passes its id with section 0; the selected section passes both ids.
    switch (state) {
    case stSelectedPlan:
        ConsolidateMaterial(planId, 0);
        break;
    case stSelectedSection:
        ConsolidateMaterial(planId, sectionId);
        break;
    default:
        ConsolidateMaterial(0, 0);
        break;
    }

    // From here on the report data is closed on every way out, including a cancel or an exception;
    // an exception then also reaches btnReportClick, which closes it again.
    struct CloseData {
        TdmReport &dm;
        ~CloseData()
        {
            dm.CloseReportData();
            QCoreApplication::processEvents();
        }
    } closeData{dmReport};

    const bool planItems = rbPlanItems->isChecked();
    if (planItems) {
        // The plan-items query is opened before the model that reads it is attached.
        dmReport.qryReport.open();
        rbPlanItemsClick();
    } else {
        rbDetailedItemsClick();
    }
    if (m_dmPlan) {
        // Header and plan are read at their current records, or at 0 when recNo() is negative.
        frxReport1.setDataset(QStringLiteral("frdsHeader"), &m_dmPlan->qryHeader,
                              std::max(0, m_dmPlan->qryHeader.recNo()));
        frxReport1.setDataset(QStringLiteral("frxDBDataset1"), &m_dmPlan->qryPlan,
                              std::max(0, m_dmPlan->qryPlan.recNo()));
    }
    // The template stem follows the display choice and the cost and time boxes; the layout is
    // applied only after loading, so it works on the loaded template.
    frxReport1.loadFromFile(Report::templatePath(
        m_folders.ReportDir, TakeoffTemplateStem(planItems, cbShowCost->isChecked(), cbShowTime->isChecked())));

    ApplyReportLayout(frxReport1, layoutValues());
    frxReport1.setVariable(QStringLiteral("HeaderText"), TakeoffHeaderText(TReportEntry(state), PlanText, SectionText));

    // A cancelled preparation ends the command without a message; CloseData still closes the data.
    if (!::prepareReport(frxReport1, this))
        return;

    if (rbScreen->isChecked()) {
        // The previewReport and printReport members, when set, take over from the free functions,
        // which are named with :: because the members hide them.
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
        // Email exports first and mails only when files were written, attaching the first one.
        if (exportToFile() && rbEmail->isChecked()) {
            FHtml = m_lastExport.value(0);
            EmailReport();
        }
    }
}

bool TfrmReport::exportToFile()
{
    // With export options shown, the name built by reportCommand goes straight to the options
    // dialog, where the user can still change it.
    QString name = SaveDialog.fileName;
    if (!cbShowExportOptions->isChecked()) {
        // Otherwise the save prompt asks for the name and takes off a typed extension of the
        // chosen type, since the extension is appended below.
        const std::optional<QString> file = askReportFileName(SaveDialog, SaveDialogFilterIndex, true);
        if (!file)
            return false;
        name = *file;
    }

    // The prepared pages are still those of this report: nothing to prepare again.
    ReportExporter exporter(reportFormatOfFilter(SaveDialogFilterIndex));
    exporter.fileName = name + ReportExporter::extension(exporter.format);
    exporter.showDialog = cbShowExportOptions->isChecked();
    // CSV always starts with comma separators, whatever the exporter's own default.
    exporter.csv.separator = QLatin1Char(',');
    m_lastExport = ::exportReport(frxReport1.prepared(), exporter, this);
    // The written files are listed only for the File target; for Email the mail follows instead.
    if (!m_lastExport.isEmpty() && rbFile->isChecked())
        prompts().information(ExportedText(m_lastExport));
    return !m_lastExport.isEmpty();
}

void TfrmReport::EmailReport()
{
    // The exported file goes as the only entry of the list argument, and FHtml is cleared
    // afterwards so no later mail reuses it.
    SendMail(QString(), QString(), QString(), QString(), QString(), QString(), {FHtml}, true);
    FHtml.clear();
}

void TfrmReport::BtnReportLayoutClick()
{
    TfrmReportLayout dlg(m_folders.ProgramIni, this);
    // The help and shell hooks are passed on so the layout dialog opens help and videos the same
    // way as this one.
    dlg.showHelp = showHelp;
    dlg.doShellExecute = doShellExecute;
    dlg.FEstVideos = FEstVideos;
    // The fields are copied back whether the dialog was accepted or cancelled, and the next report
    // uses them through layoutValues.
    dlg.exec();
    FOverlayImage = dlg.edOverlayImage->text();
    FShowOverlay = dlg.cbShowOverlay->isChecked();
    FMarginTop = dlg.seMarginTop->value();
    FMarginBottom = dlg.seMarginBottom->value();
    FMarginTitle = dlg.seMarginTitle->value();
    FOverlayTop = dlg.seOverlayTop->value();
    FOverlayLeft = dlg.seOverlayLeft->value();
    FOverlayHeight = dlg.seOverlayHeight->value();
    FOverlayWidth = dlg.seOverlayWidth->value();
}

void TfrmReport::btnHelpClick()
{
    showReportHelp(this, showHelp, 22);
}

void TfrmReport::btnVideoClick()
{
    // Without a doShellExecute hook, openReportVideo does nothing.
    openReportVideo(doShellExecute, FQvxVideos.Reports);
}
