#pragma once

#include "Initialise.h"
#include "Prompts.h"
#include "Report.h"
#include "ReportExport.h"
#include "TakeoffReport.h"
#include "TdmReport.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TdmPlan;

// "Reports": the open project's take-off as a bill of quantities on the screen, the printer, in
// a file or attached to a new e-mail, for the whole project, the current plan or its current
// section; the plan-items report (the objects as the item grid lists them) or the detailed
// materials report (assemblies broken down into their parts).
//
//     TfrmReport frm(dmPlan, folders, this);
//     frm.PlanText = planSelector->currentText();
//     frm.SectionText = sectionSelector->currentText();
//     frm.FQvxVideos = FQvxVideos;  frm.FEstVideos = FEstVideos;
//     frm.doShellExecute = [this](const QString &page) { doShellExecute(page); };
//     frm.showHelp = [this](int topic) { ShowHelpTopic(topic); };
//     frm.exec();
class TfrmReport : public QDialog
{
    Q_OBJECT
public:
    TfrmReport(TdmPlan *dmPlan, const TFolders &folders, QWidget *parent = nullptr);
    ~TfrmReport() override;

    // The report selection entries' state numbers.
    enum { stAllPlans = 1, stSelectedPlan = 2, stSelectedSection = 3 };
    static constexpr int StateRole = Qt::UserRole + 1;
    // The save dialog's file types, 1-based as the dialog counts them.
    static const QStringList &saveFilters();

    // --- What the main window hands over ----------------------------------------------------
    QString PlanText;    // the plan selector's text
    QString SectionText; // the section selector's text
    TQvxVideos FQvxVideos;
    TEstVideos FEstVideos;
    std::function<void(const QString &page)> doShellExecute;
    std::function<void(int topic)> showHelp;
    // Outputs; the report engine's preview and printing unless replaced.
    std::function<void(const PreparedReport &report)> previewReport;
    std::function<bool(const PreparedReport &report, bool showPrintDialog)> printReport;

    // --- Controls --------------------------------------------------------------------------
    QTreeWidget *tvReports = nullptr;
    QPushButton *btnReport = nullptr;
    QPushButton *btnReportLayout = nullptr;
    QPushButton *btnHelp = nullptr;
    QToolButton *btnVideo = nullptr;
    QCheckBox *cbShowCost = nullptr;
    QCheckBox *cbShowTime = nullptr;
    QRadioButton *rbPlanItems = nullptr;
    QRadioButton *rbDetailedItems = nullptr;
    QRadioButton *rbScreen = nullptr;
    QRadioButton *rbPrinter = nullptr;
    QRadioButton *rbFile = nullptr;
    QRadioButton *rbEmail = nullptr;
    QCheckBox *cbShowSetup = nullptr;
    QCheckBox *cbShowExportOptions = nullptr;
    QRadioButton *rbPdf = nullptr;
    QRadioButton *rbCsv = nullptr;
    QRadioButton *rbRtf = nullptr;
    QRadioButton *rbHtml = nullptr;

    // --- State -----------------------------------------------------------------------------
    QTreeWidgetItem *Node = nullptr;
    QString FOverlayImage;
    bool FShowOverlay = false;
    int FMarginTop = 0;
    int FMarginBottom = 0;
    int FMarginTitle = 0;
    int FOverlayTop = 0;
    int FOverlayLeft = 0;
    int FOverlayHeight = 292;
    int FOverlayWidth = 210;
    QString FHtml;
    // The save dialog as it stands between reports: folder, name and file type (1 PDF, 2 CSV,
    // 3 RTF, 4 HTML).
    Prompts::FileDialog SaveDialog;
    int SaveDialogFilterIndex = 1;

    Report frxReport1;
    TdmReport dmReport;
    TdmPlan *dmPlan() const { return m_dmPlan; }
    TReportLayoutValues layoutValues() const;
    // Files written by the last report sent to a file or e-mail.
    const QStringList &lastExport() const { return m_lastExport; }

    // --- Operations ------------------------------------------------------------------------
    void btnReportClick();
    // Runs the consolidation the Display choice asks for, under the busy cursor.
    void ConsolidateMaterial(int scopePlan, int scopeSection);
    void ConsolidatePlanItems(int scopePlan, int scopeSection);
    void ConsolidateMaterials(int scopePlan, int scopeSection);
    void EmailReport();
    void BtnReportLayoutClick();
    void btnHelpClick();
    void btnVideoClick();
    void rbPlanItemsClick();
    void rbDetailedItemsClick();

    void done(int result) override;

private:
    void FormCreate();
    void FormClose();
    void buildWindow();
    void reportCommand();
    bool exportToFile(); // steps a to d of a report to file or e-mail; false when cancelled
    TReportScope scope(int scopePlan, int scopeSection) const;

    TdmPlan *m_dmPlan;
    TFolders m_folders;
    QStringList m_lastExport;
    bool m_closed = false;
};
