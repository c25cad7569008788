#pragma once

#include "Calibration.h"
#include "Decimal.h"
#include "Initialise.h"
#include "PlanScales.h"

#include <QDateTime>
#include <QHash>
#include <QLineF>
#include <QMainWindow>
#include <QPen>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class ColourBox;
class DbGrid;
class DbLookupCombo;
class HelpWindow;
class PlanView;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class RecordNavigator;
class Ribbon;
class TTakeoffCatalogue;
class TCountSimilar;
class TdmPlan;

// Whether the drawing-size warning for this plan, Size, Dpi and image size is new: true the
// first time (and it is recorded in the settings file `ini`), false after.
bool PlanSizeWarningIsNew(const QString &ini, const QString &project, int planId, int sizeIndex, int dpi,
                          QSize image);
class TMeasuring;
class TPlanCommands;
class TVexaEditNum;

// Where the current database item of the take-off was picked (TSelectedGrid).
#include "ItemAttributes.h"

// The screen as calibration sees it: its resolution and the zoom percentage.
struct TScreenRec {
    int DPI = 96;
    float Scale = 100;
};

// The program's main window: the ribbon, the "Plan" page (plan view and item grid) and the
// "Database" page, the opening and closing of a project, the project-dependent commands and the
// help and video commands.
//
// Other subsystems add behaviour from outside: a command's work is set with setCommand (the
// project guard stays with the window), other windows come in through the dialog hooks, and
// plan storage through savePlanHook/openPlanHook. Commands nobody has set yet say plainly that
// they are not available.
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Ribbon tabs, in their order.
    enum RibbonTabIndex { tabFile = 0, tabPlan = 1, tabPlanSections = 2, tabPlanTakeoff = 3 };

    struct TActions {
        // File tab
        QAction *acOpenProject = nullptr;
        QAction *acNewProject = nullptr;
        QAction *acReports = nullptr;
        QAction *acExportBmp = nullptr;
        QAction *acExportJpeg = nullptr;
        QAction *acExportPdf = nullptr;
        QAction *acClients = nullptr;
        QAction *acSuppliers = nullptr;
        QAction *acItems = nullptr;
        QAction *acSites = nullptr;
        QAction *acRanges = nullptr;
        QAction *acDiscounts = nullptr; // the Discount Administrator
        QAction *acDefaultSettings = nullptr;
        QAction *acHelp = nullptr; // every Help button of the ribbon and the menu
        QAction *acVideoOverview = nullptr;
        QAction *acVideoNewProject = nullptr;
        QAction *acVideoLocateProject = nullptr;
        QAction *acVideoDefaults = nullptr;
        QAction *acVideoReports = nullptr;
        // Plan tab
        QAction *acImportPdf = nullptr;
        QAction *acRenamePlan = nullptr;
        QAction *acImportNonPdf = nullptr;
        QAction *acDeletePlan = nullptr;
        QAction *acCalibrate = nullptr;
        QAction *acVideoPdfImport = nullptr;
        QAction *acVideoCalibration = nullptr;
        // Plan Sections tab
        QAction *acAddSection = nullptr;
        QAction *acDeleteSection = nullptr;
        QAction *acRenameSection = nullptr;
        QAction *acVideoSections = nullptr;
        // Plan Take-off tab
        QAction *acSaveCost = nullptr;
        QAction *acSaveTime = nullptr;
        QAction *acNewDbItem = nullptr;
        QAction *acDeleteItem = nullptr;
        QAction *acCutArea = nullptr;
        QAction *acCountSimilar = nullptr;
        QAction *acUndo = nullptr; // also in the item grid's pop-up menu
        QAction *acRedo = nullptr;
        QAction *acFit = nullptr;      // zoom: the whole plan in the view
        QAction *acFitWidth = nullptr; // zoom: the plan's width in the view
        QAction *acVideoTakeoff = nullptr;
        // Application menu
        QAction *acAbout = nullptr;
        QAction *acTutorialVideos = nullptr;
        QAction *acSupport = nullptr;
        QAction *acExit = nullptr;
        // Item grid pop-up menu
        QAction *miDeleteItem = nullptr;
        QAction *miRemoveArea = nullptr;
    };

    struct TControls {
        // Plan tab: Edit Plan, Edit Settings, Calibration
        DbLookupCombo *dbluPlan = nullptr;
        QComboBox *edDrawingSize = nullptr;  // Size
        QComboBox *edDrawingScale = nullptr; // Scale
        QSpinBox *sbScale = nullptr;         // Zoom%
        QComboBox *cbRotate = nullptr;       // Rotate
        QSpinBox *sbDpi = nullptr;           // Dpi
        QLabel *lblCalibration = nullptr;    // the calibration state
        // Plan Sections tab
        DbLookupCombo *dbluSection = nullptr;
        // Plan Take-off tab: Insert
        QCheckBox *cbDbItem = nullptr; // Use db Item
        QLineEdit *edDbItem = nullptr; // Desc
        TVexaEditNum *edCost = nullptr;
        TVexaEditNum *edFit = nullptr; // Time
        QComboBox *edUOM = nullptr;
        QRadioButton *rblinear = nullptr;
        QRadioButton *rbPath = nullptr;
        QRadioButton *rbCount = nullptr;
        QRadioButton *rbDrop = nullptr;
        QRadioButton *rbArea = nullptr;
        QRadioButton *rbOff = nullptr;
        TVexaEditNum *edDrop = nullptr;     // Depth
        TVexaEditNum *edLineFill = nullptr; // Line
        ColourBox *cbColour = nullptr;
        QCheckBox *cbSnap = nullptr;
    };

    struct TPages {
        QTabWidget *pcMain = nullptr;
        QWidget *tsPlan = nullptr;
        QWidget *tsDatabase = nullptr;
        QTabWidget *pcDatabase = nullptr;
        QWidget *tsPartsDatabase = nullptr;
        QWidget *tsAssemblyDatabase = nullptr;
        QSplitter *splitPlan = nullptr;
        QWidget *planViewContainer = nullptr; // holds the plan view
        PlanView *planView = nullptr;
        QWidget *pnlItems = nullptr; // the right-hand panel with the item grid
        DbGrid *GridPlan = nullptr;
        RecordNavigator *navItems = nullptr;
        QMenu *pmGrid = nullptr;
        QMenu *miRecent = nullptr; // the recent projects in the application menu
    };

    const TActions &actions() const { return FActions; }
    const TControls &controls() const { return FControls; }
    const TPages &pages() const { return FPages; }
    Ribbon *ribbon() const { return FRibbon; }
    TdmPlan *dmPlan() const { return FdmPlan.get(); }
    // The catalogue pages, the current database item and its Insert fields (null until created).
    TTakeoffCatalogue *catalogue() const { return FCatalogue; }
    const TFolders &folders() const { return FFolders; }
    // The plans: import, open and save, rotation, BMP export, plan, section and item commands.
    TPlanCommands *planCommands() const { return FPlanCommands; }

    // --- State read and set by the other subsystems ---------------------------------------------
    TFolders FFolders;
    TWebPages FWebPages;
    TEstVideos FEstVideos;
    TQvxVideos FQvxVideos;
    TScreenRec FScreen;
    double FTolerance = 0;
    int FSnap = 0;
    bool FWasSnapped = false;
    QString FPdfImgExtractor;
    int FMaxImgSize = 0;
    bool FShowAreaInformation = true;
    bool FAutoSearch = true;
    int FMultiLineObjCount = 0;
    QPen FStrokeBrush;
    QPointF FStartPoint{-1, -1};
    QPointF FEndPoint{-1, -1};
    TSelectedGrid FSelectedGrid = TSelectedGrid::NoGridSelected;
    // Scale, calibration, resolution and zoom of the open plan.
    TPlanCalibration FCalibration;
    // Cut-out mode: 1 while a cut-out is drawn, the area's group ID and its quantity then.
    int FRemoveArea = 0;
    int FRemoveArea_ParentID = 0;
    Decimal FRemoveArea_ParentQty;

    // --- Hooks -----------------------------------------------------------------------------------
    // The New project and Open project windows: the project chosen, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> newProjectDialog;
    std::function<std::optional<QString>(QWidget *parent)> openProjectDialog;
    // The Default Settings window, shown modally.
    std::function<void(QWidget *parent)> defaultsDialog;
    // Saves the current plan (image and settings) before it closes.
    std::function<void()> savePlanHook;
    // Opens a plan: image, settings, sections and shapes.
    std::function<void(int planId)> openPlanHook;
    // Resets the calibration state when no plan is open (the ribbon's controls are reset here).
    std::function<void()> initialisePlanSettingHook;
    // The searches of the "Database" pages.
    std::function<void()> partsSearchHook;
    std::function<void()> assemblySearchHook;
    // Hands an address to the desktop; false when it could not be opened.
    std::function<bool(const QUrl &url)> urlOpener;
    // Shows a help topic; by default in the help window.
    std::function<void(int topic)> helpHook;
    // The update check run at creation with the product code, the program folder and Vexa.ini.
    // Set before the window is created.
    static std::function<void(const QString &product, const QString &progDir, const QString &vexaIni)> versionCheck;

    // --- Commands --------------------------------------------------------------------------------
    // Gives a command its work, replacing what it did before.
    void setCommand(QAction *action, std::function<void()> work);
    // Runs a command as choosing it does, even while it is disabled: the project guard first
    // where the command has one, then its work; a failure is shown in an error box.
    void runCommand(QAction *action);
    bool isGuarded(QAction *action) const { return FGuarded.contains(action); }
    // "[Open] or start a [New] project first" when no project is open; true when one is.
    bool CheckProjectOpen();
    // Says that the command's feature is not available yet.
    void notAvailable(QAction *action);
    static QString notAvailableText(QAction *action);

    // --- The project -----------------------------------------------------------------------------
    bool projectOpen() const;
    void OpenFiles(int planId, bool openPlan);
    void CloseAllFiles();
    void CloseDetailSavePlan();
    void EnableComponents();
    void DisableComponents();
    // The commands and controls that need an open project.
    QList<QObject *> projectComponents() const;
    void FreeComponents();
    void LoadRecentFiles();
    const QStringList &recentProjects() const { return FRecentProjects; }
    void OpenRecentProject(const QString &project);
    // The recent projects with what the start screen shows of them, most recent first.
    struct TRecentProject {
        QString project;
        QString client;
        QString site;
        QDateTime lastOpened;
    };
    const QList<TRecentProject> &recentProjectDetails() const { return FRecentDetails; }
    // Opens a project chosen from a recent list (TfrmMainStart.cpp); one no longer in the
    // database is said so and taken off the lists, and the open project stays.
    void OpenRecentChecked(const QString &project);
    // What the Plan page shows while no project is open: New, Open and the recent projects.
    QWidget *startScreen() const;
    // The window title (project code and client) and the Plan page follow the open project.
    void ShowProjectState();
    // This user's last plan and section of each project, kept per database in a file of the
    // user's own (FViewMemoryFile, DefaultViewMemoryFile at creation; empty keeps nothing).
    struct TProjectView {
        int planId = 0;
        int sectionId = 0;
    };
    QString FViewMemoryFile;
    static QString DefaultViewMemoryFile();
    TProjectView RecalledProjectView(const QString &project) const;
    void RememberProjectView();
    void NewProject();
    void OpenProject();
    void DefaultSettings();
    // Clears the plan image and selects the Off tool.
    void ClearPlan();
    // The plan settings controls as no plan has them: Off, 100 %, rotation 0, no size or scale,
    // Dpi 0, "Un-Calibrated".
    void InitialisePlanSetting();
    // Shows FCalibration in the Plan tab (Size, Scale, Zoom%, Dpi, the calibration state) and
    // hands the zoom and marker size to the plan view, without setting off the controls' own
    // handlers.
    void ShowPlanSettings();
    // The calibration indicator: how the plan is calibrated, or what it still needs.
    void ShowCalibrationIndicator();

    // --- Measuring and calibration (TfrmMainMeasure.cpp, TfrmMainCalibration.cpp) -----------------
    // The measuring tools on the plan; a path or area in progress ends with measuring()->toolEntered().
    TMeasuring *measuring() const { return FMeasuring; }
    // Count Similar on the plan (TCountSimilar.cpp).
    TCountSimilar *countSimilar() const { return FCountSimilar; }
    void IPlanMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    // A left press that would measure with no item picked and no description typed: says what
    // to do and returns true; nothing is drawn or stored.
    bool refuseMeasureWithoutItem();
    void IPlanMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, QPoint pos);
    void IPlanMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void RemoveAreaWithinSelectedObjectClick();
    // What the status bar says while a cut-out is drawn.
    static QString CutOutStatusText();
    // Undo and Redo (TfrmMainUndo.cpp): a point of the path or area being drawn first, then the
    // section's stored objects and deletes.
    void UndoCommand();
    void RedoCommand();
    // The Undo and Redo captions and states as things stand.
    void refreshUndoActions();
    // The measure being drawn shown at the cursor: rubber band and running figure (on unless
    // [Default] ShowMeasurePreview is "False").
    bool FShowMeasurePreview = true;
    void refreshPreview();
    // The Calibrate command, and a run measured while an axis is armed (the confirmed length or 0).
    void CalibratePlan();
    double Calibrate(double pixels);
    // The calibration run on the plan, in view pixels: from its first point to the cursor while
    // it is measured, to its end while its length is asked; nothing otherwise.
    std::optional<QLineF> calibrationRun() const;
    // The sheet sizes of PlanSize, read once.
    const QList<TPlanSize> &PlanSheets();

    // --- Defaults --------------------------------------------------------------------------------
    void LoadDefaults();   // at creation
    void ReloadDefaults(); // after the Defaults window

    // --- Help and videos -------------------------------------------------------------------------
    static constexpr int kMainHelpTopic = 809;
    static int HelpTopicOfTab(int tab);
    void ShowHelp();    // the topic of the current tab, at once
    void HelpCommand(); // every Help command: the same after 250 ms
    QTimer *helpTimer() const { return FHelpTimer; }
    void ShowHelpTopic(int topic);
    // Help by keyword ("new", "open", "default"), in the same help window; other windows' help
    // can be routed here.
    void ShowHelpKeyword(const QString &keyword);
    // Opens a tutorial video page: the QvxVideos address followed by the page name.
    void doShellExecute(const QString &page);
    void TechnicalSupport();
    void About();

    // --- Layout ----------------------------------------------------------------------------------
    // The width of the item panel for a window width and the panel's present width.
    static int ItemPanelWidth(int windowWidth, int panelWidth);
    int itemPanelWidth() const;
    void setItemPanelWidth(int width);
    void FormResize();

    void Chk_SQL_Version();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Creation and the ribbon (TfrmMain.cpp, TfrmMainRibbon.cpp)
    void FormCreate();
    QAction *makeAction(QAction *&field, const char *name, const QString &caption, const QString &hint);
    void createActions();
    void createRibbon();
    void createFileTab();
    void createPlanTab();
    void createSectionsTab();
    void createTakeoffTab();
    void createApplicationMenu();
    void createPages();
    void bindDataModule();
    void wireCommands();
    void openResource(const QString &address);
    HelpWindow *helpWindow();
    void pageChanged();
    void openChosenProject(const std::function<std::optional<QString>(QWidget *)> &dialog, QAction *command);
    // The start screen, the title and the view memory (TfrmMainStart.cpp).
    void createStartScreen();
    void ShowRecentOnStartScreen();
    bool projectExists(const QString &project) const;
    // OpenFiles on the plan and section this user had last in the project.
    void OpenProjectWhereLeft();
    QStackedWidget *FPlanStack = nullptr;
    QWidget *FStartScreen = nullptr;
    QList<TRecentProject> FRecentDetails;
    void createCatalogue(); // TfrmMainCatalogue.cpp
    void wireMeasuring();   // TfrmMainMeasure.cpp
    void wireCalibration(); // TfrmMainCalibration.cpp
    void refreshCalibrationRun();
    void paintCalibrationRun(QPainter &painter, const QRect &exposed) const;
    void showCalibrationStep();
    bool m_calibrationAsking = false; // the run's length is being asked
    bool m_calibrationRunTaken = false; // the run released last has had its answer
    QRect m_calibrationRunArea;       // what the run painted last, view pixels
    void wireCountSimilar(); // TCountSimilar.cpp
    void wireUndo();         // TfrmMainUndo.cpp
    QRect m_previewArea;     // what the preview painted last, view pixels
    bool m_previewMessage = false; // the status bar shows the running figure

    TActions FActions;
    TControls FControls;
    TPages FPages;
    Ribbon *FRibbon = nullptr;
    std::unique_ptr<TdmPlan> FdmPlan;
    void createPlanCommands();               // TfrmMainPlans.cpp
    TPlanCommands *FPlanCommands = nullptr; // a child of the window
    TTakeoffCatalogue *FCatalogue = nullptr; // a child of the window
    TMeasuring *FMeasuring = nullptr;        // held by a child of the window
    TCountSimilar *FCountSimilar = nullptr;  // a child of the window
    std::optional<QList<TPlanSize>> FPlanSheets;
    QHash<QAction *, std::function<void()>> FCommands;
    QSet<QAction *> FGuarded;
    QStringList FRecentProjects;
    QTimer *FHelpTimer = nullptr;
    HelpWindow *FHelpWindow = nullptr;
    int FPanelWidth = 332;
};
