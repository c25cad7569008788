#pragma once

#include "Initialise.h"
#include "Prompts.h"
#include "Report.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>

class DbFieldLinks;
class DbGrid;
class DbLookupCombo;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class RecordNavigator;
class TDataModuleAssembly;
class TDataModuleData;
class TDataModuleRptDb;
class TVexaCurrEdit;
class TfmDbSearch;
struct PreparedReport;

// "Database": the catalogue's maintenance window. "Parts" browses parts through the search
// panel, edits the current one ("Edit Part") and creates new ones ("New Part"); "Kits/
// Assemblies" builds assemblies from parts found with the same panel; "Reports" lists
// customers, sites and suppliers on the screen, the printer, a file or an e-mail.
//
//     TfrmDatabase frm(folders, this);
//     frm.FEstVideos = FEstVideos;
//     frm.doShellExecute = [this](const QString &page) { doShellExecute(page); };
//     frm.showHelp = [this](int topic) { ShowHelpTopic(topic); };
//     frm.exec();
class TfrmDatabase : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDatabase(const TFolders &folders, QWidget *parent = nullptr);
    ~TfrmDatabase() override;

    enum PartsPage { pgBrowse = 0, pgEdit = 1, pgNew = 2 };
    enum MainPage { pgParts = 0, pgKits = 1, pgReports = 2 };
    // The save dialog's file types, 1-based as the dialog counts them.
    static const QStringList &saveFilters();

    // --- What the caller hands over -------------------------------------------------------
    TEstVideos FEstVideos;
    std::function<void(const QString &page)> doShellExecute;
    std::function<void(int topic)> showHelp;
    std::function<void(const QString &keyword)> showHelpKeyword;
    // Outputs of the Reports page; the report engine's own unless replaced.
    std::function<void(const PreparedReport &report)> previewReport;
    std::function<bool(const PreparedReport &report, bool showPrintDialog)> printReport;
    // Hands an exported file to a new e-mail; SendMail unless replaced.
    std::function<void(const QString &file)> mailReport;

    // --- Data -----------------------------------------------------------------------------
    TDataModuleData &dmData() const { return *FdmData; }
    TDataModuleAssembly &dmAssembly() const { return *FdmAssembly; }
    TDataModuleRptDb &dmRptDb() const { return *FdmRptDb; }
    bool FDecimalFitTimes = true;
    int FLastPartsPage = pgBrowse;
    // The rectangle read from the settings; null when none is stored.
    QRect FSavedRect;
    // Layout values from the layout dialog, in report units (0 until it has been used).
    int FTitleHeight = 0;
    int FMarginTop = 0;
    int FMarginBottom = 0;

    // --- Controls ---------------------------------------------------------------------------
    QTabWidget *pcMain = nullptr;
    QTabWidget *pcParts = nullptr;
    QWidget *tsParts = nullptr;
    QWidget *tsKits = nullptr;
    QWidget *tsReports = nullptr;
    QWidget *tsBrowse = nullptr;
    QWidget *tsEdit = nullptr;
    QWidget *tsNew = nullptr;
    TfmDbSearch *fmDbSearch = nullptr;

    // Edit Part
    RecordNavigator *navPart = nullptr;
    QPushButton *btnEditHelp = nullptr;
    DbLookupCombo *dbluSupplier = nullptr;
    QToolButton *btnSupplier = nullptr;
    DbLookupCombo *dbluRange = nullptr;
    QToolButton *btnRange = nullptr;
    DbLookupCombo *dbluSubRange = nullptr;
    QLineEdit *edCode = nullptr;
    QLineEdit *edDescription = nullptr;
    QComboBox *cbMeasure = nullptr;
    TVexaCurrEdit *edCost = nullptr;
    QLineEdit *edTime = nullptr;
    QLineEdit *edFix = nullptr;
    QDateEdit *edUpdated = nullptr;
    DbLookupCombo *dbluMarkup = nullptr;
    QToolButton *btnMarkup = nullptr;
    DbLookupCombo *dbluRateMarkup = nullptr;
    QToolButton *btnRateMarkup = nullptr;
    QLineEdit *edItemType = nullptr;

    // New Part
    QLineEdit *edNewCode = nullptr;
    QLineEdit *edNewDescription = nullptr;
    DbLookupCombo *dbluNewSupplier = nullptr;
    QToolButton *btnNewSupplier = nullptr;
    DbLookupCombo *dbluNewRange = nullptr;
    QToolButton *btnNewRange = nullptr;
    DbLookupCombo *dbluNewSubRange = nullptr;
    QComboBox *cbNewMeasure = nullptr;
    TVexaCurrEdit *edNewCost = nullptr;
    TVexaCurrEdit *edNewTime = nullptr;
    QLineEdit *edNewFix = nullptr;
    DbLookupCombo *dbluNewMarkup = nullptr;
    QToolButton *btnNewMarkup = nullptr;
    DbLookupCombo *dbluNewRateMarkup = nullptr;
    QToolButton *btnNewRateMarkup = nullptr;
    QComboBox *cbNewItemType = nullptr;
    QPushButton *btnPost = nullptr;
    QCheckBox *cbResetValues = nullptr;
    QToolButton *btnNewVideo = nullptr;
    QPushButton *btnNewHelp = nullptr;

    // Kits/Assemblies
    QLineEdit *edAssembly = nullptr;
    QPushButton *btnAssSearch = nullptr;
    QPushButton *btnAssNew = nullptr;
    QPushButton *btnAssCopy = nullptr;
    QPushButton *btnAssDelete = nullptr;
    QPushButton *btnItemDelete = nullptr;
    QPushButton *btnItemEdit = nullptr;
    QPushButton *btnAssRename = nullptr;
    QPushButton *btnAssHelp = nullptr;
    QToolButton *btnAssVideo = nullptr;
    QSplitter *splKits = nullptr;
    DbGrid *grdAssemblies = nullptr;
    DbGrid *grdAssDetail = nullptr;
    QWidget *pnlKitSearch = nullptr;

    // Reports
    QTreeWidget *tvReports = nullptr;
    QRadioButton *rbScreen = nullptr;
    QRadioButton *rbPrinter = nullptr;
    QRadioButton *rbFile = nullptr;
    QRadioButton *rbEmail = nullptr;
    QCheckBox *cbShowSetup = nullptr;
    QCheckBox *cbShowExportOptions = nullptr;
    QRadioButton *rbPdf = nullptr;
    QRadioButton *rbRtf = nullptr;
    QRadioButton *rbCsv = nullptr;
    QRadioButton *rbHtml = nullptr;
    QPushButton *btnLayout = nullptr;
    QPushButton *btnReport = nullptr;
    // The save dialog as it stands between reports and its file type (1 PDF, 2 CSV, 3 RTF,
    // 4 HTML).
    Prompts::FileDialog SaveDialog;
    int SaveDialogFilterIndex = 1;
    QString FEmailFile;
    Report frxReport1;
    // Files written by the last report sent to a file or e-mail.
    const QStringList &lastExport() const { return m_lastExport; }

    // --- Commands, callable directly ------------------------------------------------------
    // Parts
    void OpenEditPart();
    void SetNewPartValues();
    // "Post" on the New Part page: true when the part was stored.
    bool btnPostClick();
    // The four search-and-add buttons, for the edit page (`newPage` false) or the new page.
    void SearchAddSupplier(bool newPage);
    void SearchAddRange(bool newPage);
    void SearchAddMaterialMarkup(bool newPage);
    void SearchAddLabourMarkup(bool newPage);
    // Posts a part being edited and writes the cached part changes; a refusal is shown and the
    // changes stay cached. False when something was refused.
    bool WritePartChanges();
    // Kits
    void SearchAssemblies();
    void btnAssNewClick();
    void btnAssCopyClick();
    void btnAssDeleteClick();
    void btnAssRenameClick();
    void btnItemDeleteClick();
    void btnItemEditClick();
    void AddPartToAssembly();
    void WriteAssemblyChanges();
    // Reports
    void btnReportClick();
    void btnLayoutClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    QWidget *buildEditPage();
    QWidget *buildNewPage();
    QWidget *buildKitsPage();
    QWidget *buildReportsPage();
    void FormCreate();
    void FormClose();
    void ReadFormSize();
    void ApplyFormSize();

    bool handleKey(QKeyEvent *key);
    void mainPageChanged(int index);
    void partsPageChanged(int index);
    void leaveMainPage(int page);
    bool hasCurrentPart();
    void partChosen(bool fromCode);
    void showEditPage();
    void reloadEditSubRanges();
    void editRangeChosen();
    void clampBeforeNavigatorPost();
    void afterNavigatorClick(int which);
    void subRangeEntered(DbLookupCombo *range);
    void placeSearchPanel(QWidget *page);
    void sizeKitGrids();
    void leaveAssemblyGrid();
    void reportCommand();
    bool exportToFile();
    void helpTopic(int topic);
    void video(const QString &page);
    QVariant newPageKey(DbLookupCombo *combo) const;

    // Every key pressed in the window, before the control it is meant for.
    class KeyPreview : public QObject
    {
    public:
        explicit KeyPreview(TfrmDatabase *form) : m_form(form) {}
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        TfrmDatabase *m_form;
    };

    TFolders m_folders;
    std::unique_ptr<KeyPreview> m_keyPreview;
    std::unique_ptr<TDataModuleData> FdmData;
    std::unique_ptr<TDataModuleAssembly> FdmAssembly;
    std::unique_ptr<TDataModuleRptDb> FdmRptDb;
    std::unique_ptr<DbFieldLinks> m_links;
    QVBoxLayout *m_browseLayout = nullptr;
    QVBoxLayout *m_kitSearchLayout = nullptr;
    int m_mainPage = pgParts;
    int m_partsPage = pgBrowse;
    bool m_switching = false;
    bool m_positioned = false;
    bool m_closed = false;
    QStringList m_lastExport;
};
