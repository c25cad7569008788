// The main window's creation, defaults, command routing and layout.
#include "TfrmMain.h"

#include "AppError.h"
#include "AppState.h"
#include "ColourBox.h"
#include "DataModuleChkSQL.h"
#include "Db.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "LocaleInformation.h"
#include "PlanView.h"
#include "Prompts.h"
#include "Ribbon.h"
#include "TdmPlan.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

// Set before the window is created: the constructor's FormCreate calls it only when the database
// is connected, nothing has asked the program to end, and the hook is non-empty.
std::function<void(const QString &, const QString &, const QString &)> TfrmMain::versionCheck;

// The order matters: the data module exists before the pages and bindDataModule use it, and the
// pages exist before wireCommands connects to their tab widgets.
TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorvex"));
    resize(1280, 800);
    FdmPlan = std::make_unique<TdmPlan>();
    createActions();
    createRibbon();
    createPages();
    createStartScreen();
    bindDataModule();
    // QMainWindow::statusBar creates the bar when there is none, so later showMessage calls have
    // one to write to.
    statusBar();

    // Single-shot, so repeated Help commands within 250 ms show the help once; the ribbon's own
    // help request shows it at once, without the timer.
    FHelpTimer = new QTimer(this);
    FHelpTimer->setSingleShot(true);
    FHelpTimer->setInterval(250);
    connect(FHelpTimer, &QTimer::timeout, this, &TfrmMain::ShowHelp);
    connect(FRibbon, &Ribbon::helpRequested, this, &TfrmMain::ShowHelp);
    // F1 anywhere in the window: the window's general topic.
    auto *f1 = new QShortcut(QKeySequence::HelpContents, this);
    f1->setObjectName(QStringLiteral("scHelp"));
    connect(f1, &QShortcut::activated, this, [this] { ShowHelpTopic(kMainHelpTopic); });
    // The default opener; tests or other subsystems can replace it.
    urlOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    wireCommands();

    // A failed connect asked the program to end: nothing to set up.
    if (AppState::terminated())
        return;
    // When a failed connect asked the program to end, FormCreate is skipped; the destructor still
    // runs FreeComponents.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    FreeComponents();
}

void TfrmMain::FormCreate()
{
    // 1. Country code, cut-out state, folders.
    LocaleIC = GetLocaleInformation(LOCALE_ICOUNTRY);
    // No cut-out in progress: 0 mode, no parent area and a zero quantity.
    FRemoveArea = 0;
    FRemoveArea_ParentID = 0;
    FRemoveArea_ParentQty = Decimal();
    FFolders = GetFolders();
    FViewMemoryFile = DefaultViewMemoryFile();
    FAutoSearch = true;
    // 2. JPEG, PNG and GIF plans are read by Qt's own image plug-ins: nothing to register.
    // 3. Help pages are found in ProgDir/Help when asked for.
    // 4. Web pages and tutorial videos.
    FWebPages = GetWebPages(FFolders.ProgramIni);
    FEstVideos = GetEstVideos(FFolders.ProgramIni);
    FQvxVideos = GetQvxVideos(FFolders.ProgramIni);
    // 5. The data module is bound to the grid and selectors already; the catalogue module, its
    // pages and the current database item.
    createCatalogue();
    // 6. Plan settings.
    InitialisePlanSetting();
    // 7. Screen resolution.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        FScreen.DPI = int((screen->logicalDotsPerInchX() + screen->logicalDotsPerInchY()) / 2);
    // Example: 144 and 96 logical dpi average to 120, truncated to an int; without a primary
    // screen the default 96 stays.
    FScreen.Scale = float(FControls.sbScale->value());

    // Read once: defaults, the schema check and the recent projects all need the connection, and
    // each failure is shown in an error box without stopping creation.
    const bool connected = Db::connection().isOpen();
    // 8. Take-off defaults.
    if (connected) {
        try {
            LoadDefaults();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }
    // 9. Measuring state and the pen of the next shape.
    FStartPoint = FEndPoint = QPointF(-1, -1);
    FMultiLineObjCount = 0;
    FSelectedGrid = TSelectedGrid::NoGridSelected;
    FPages.planView->objects().Clear();
    // The pen's width is the Line field rounded to a whole pixel, e.g. 2.6 gives 3.
    FStrokeBrush = QPen(FControls.cbColour->colour(), std::round(FControls.edLineFill->Value()), Qt::SolidLine);
    // 10. Area advice.
    FShowAreaInformation = IniFile(FFolders.ProgramIni)
                               .readString(QStringLiteral("Default"), QStringLiteral("ShowAreaInformation"),
                                           QStringLiteral("True")) == QLatin1String("True");
    // 11. Pages.
    FPages.pcMain->setCurrentWidget(FPages.tsPlan);
    FPages.pcDatabase->setCurrentWidget(FPages.tsPartsDatabase);
    // 12. Schema version and update checks.
    if (connected && !AppState::terminated()) {
        try {
            Chk_SQL_Version();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
        if (versionCheck)
            versionCheck(QStringLiteral("QVX"), FFolders.ProgDir, FFolders.VexaIni);
    }
    // 13. No project yet.
    DisableComponents();
    if (connected) {
        try {
            LoadRecentFiles();
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    } else {
        statusBar()->showMessage(QStringLiteral("Not connected to a database"));
    }
    ShowProjectState();
}

void TfrmMain::Chk_SQL_Version()
{
    TDataModuleChkSQL chk;
    chk.Chk_SQL_QVX_Version();
}

// --- Defaults -------------------------------------------------------------------------------------

void TfrmMain::LoadDefaults()
{
    Dataset &d = FdmPlan->qryDefault;
    FdmPlan->SelectDefaults();
    FTolerance = d.asDouble(QStringLiteral("TOLERANCE"));
    FSnap = d.asInt(QStringLiteral("SNAP"));
    FPdfImgExtractor = d.asString(QStringLiteral("PDF_IMG_EXTRACTOR"));
    FMaxImgSize = int(d.asDouble(QStringLiteral("MAX_IMG_SIZE")));
    // The defaults query is closed after its one row is read, so the next SelectDefaults reads
    // fresh values.
    d.close();
    // Snapping counts as on from a SNAP of 1 upwards.
    FWasSnapped = FSnap >= 1;
    FControls.cbSnap->setChecked(FWasSnapped);
}

void TfrmMain::ReloadDefaults()
{
    Dataset &d = FdmPlan->qryDefault;
    FdmPlan->SelectDefaults();
    FTolerance = d.asDouble(QStringLiteral("TOLERANCE"));
    FSnap = d.asInt(QStringLiteral("SNAP"));
    // Unlike LoadDefaults, FWasSnapped is left as it was; only the checkbox follows the new SNAP
    // value.
    FControls.cbSnap->setChecked(FSnap > 0);
    FMaxImgSize = int(d.asDouble(QStringLiteral("MAX_IMG_SIZE")));
    // Without a threshold every import would ask to reduce the image.
    if (FMaxImgSize <= 0)
        FMaxImgSize = 5;
    FPdfImgExtractor = d.asString(QStringLiteral("PDF_IMG_EXTRACTOR"));
    d.close();
}

void TfrmMain::DefaultSettings()
{
    // Without a Defaults window hook the command says it is not available and the defaults are not
    // read again.
    if (!defaultsDialog) {
        notAvailable(FActions.acDefaultSettings);
        return;
    }
    defaultsDialog(this);
    ReloadDefaults();
}

// --- Commands -------------------------------------------------------------------------------------

void TfrmMain::wireCommands()
{
    const TActions &a = FActions;
    setCommand(a.acOpenProject, [this] { OpenProject(); });
    setCommand(a.acNewProject, [this] { NewProject(); });
    setCommand(a.acDefaultSettings, [this] { DefaultSettings(); });
    setCommand(a.acHelp, [this] { HelpCommand(); });
    setCommand(a.acAbout, [this] { About(); });
    setCommand(a.acSupport, [this] { TechnicalSupport(); });
    setCommand(a.acExit, [this] { close(); });
    setCommand(a.acVideoOverview, [this] { doShellExecute(FQvxVideos.QuorvexOverview); });
    // Both the Overview video and the Tutorial Videos menu item open the same overview page.
    setCommand(a.acTutorialVideos, [this] { doShellExecute(FQvxVideos.QuorvexOverview); });
    setCommand(a.acVideoNewProject, [this] { doShellExecute(FQvxVideos.CreateNewProject); });
    setCommand(a.acVideoLocateProject, [this] { doShellExecute(FQvxVideos.LocateProject); });
    setCommand(a.acVideoDefaults, [this] { doShellExecute(FQvxVideos.Defaults); });
    setCommand(a.acVideoReports, [this] { doShellExecute(FQvxVideos.Reports); });
    setCommand(a.acVideoPdfImport, [this] { doShellExecute(FQvxVideos.PdfImport); });
    setCommand(a.acVideoCalibration, [this] { doShellExecute(FQvxVideos.Calibration); });
    setCommand(a.acVideoSections, [this] { doShellExecute(FQvxVideos.SectionOverlays); });
    setCommand(a.acVideoTakeoff, [this] { doShellExecute(FQvxVideos.Quantities); });
    // The grid's pop-up menu does what the ribbon's commands do.
    setCommand(a.miDeleteItem, [this] { runCommand(FActions.acDeleteItem); });
    setCommand(a.miRemoveArea, [this] { runCommand(FActions.acCutArea); });
    // These run after the window's own commands, so they can give the commands their work or
    // replace it with setCommand.
    createPlanCommands();
    wireMeasuring();
    wireUndo();
    wireCalibration();
    wireCountSimilar();

    // Switching to the Database page, or between its Parts and Assembly tabs, reruns the search of
    // the tab now shown.
    connect(FPages.pcMain, &QTabWidget::currentChanged, this, [this] {
        if (FPages.pcMain->currentWidget() == FPages.tsDatabase)
            pageChanged();
    });
    connect(FPages.pcDatabase, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

void TfrmMain::pageChanged()
{
    const auto &search =
        FPages.pcDatabase->currentWidget() == FPages.tsAssemblyDatabase ? assemblySearchHook : partsSearchHook;
    // No hook set for that tab: nothing is searched.
    if (!search)
        return;
    try {
        search();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TfrmMain::setCommand(QAction *action, std::function<void()> work)
{
    // QHash::insert replaces any earlier work of the same action.
    FCommands.insert(action, std::move(work));
}

void TfrmMain::runCommand(QAction *action)
{
    if (!action)
        return;
    // A guarded command with no project open shows the prompt and its work never runs.
    if (isGuarded(action) && !CheckProjectOpen())
        return;
    // A copy of the work, so a command that calls setCommand on itself while running does not
    // destroy the function being run.
    const std::function<void()> work = FCommands.value(action);
    runReportingErrors([&] {
        // An action with no work set, or an empty one, reports that it is not available.
        if (work)
            work();
        else
            notAvailable(action);
    });
}

bool TfrmMain::CheckProjectOpen()
{
    if (projectOpen())
        return true;
    prompts().information(QStringLiteral("[Open] or start a [New] project first"));
    return false;
}

QString TfrmMain::notAvailableText(QAction *action)
{
    QString caption = action->text();
    // Every '&' goes, so "&Reports" gives "Reports is not available yet.".
    caption.remove(QLatin1Char('&'));
    return caption + QStringLiteral(" is not available yet.");
}

void TfrmMain::notAvailable(QAction *action)
{
    prompts().information(notAvailableText(action));
}

// --- Layout ---------------------------------------------------------------------------------------

int TfrmMain::ItemPanelWidth(int W, int P)
{
    // Worked cases: W 850, P 300 gives 850 - 588 = 262; W 1400, P 300 gives 388; W 920 or 800
    // gives 212 whatever P is; W 1000, P 300 gives 332, while P 400 keeps 400.
    if (W > 800 && W < 920) {
        if (P < 332)
            P = W - 588;
    } else if (W >= 1395) {
        if (P < 388)
            P = 388;
    } else if (W <= 920) {
        P = 212;
    } else if (P < 332) {
        P = 332;
    }
    return P;
}

int TfrmMain::itemPanelWidth() const
{
    // The splitter's live width counts only while it is shown with two panes and the item pane is
    // open; otherwise the last width set (332 at start) is used.
    const QList<int> sizes = FPages.splitPlan->sizes();
    if (FPages.splitPlan->isVisible() && sizes.size() == 2 && sizes.at(1) > 0)
        return sizes.at(1);
    return FPanelWidth;
}

void TfrmMain::setItemPanelWidth(int width)
{
    FPanelWidth = width;
    const int total = FPages.splitPlan->width();
    // The plan pane takes what is left after the handle, never below 0; e.g. total 1280, panel
    // 332, handle 5 gives 943.
    FPages.splitPlan->setSizes({std::max(0, total - width - FPages.splitPlan->handleWidth()), width});
}

void TfrmMain::FormResize()
{
    const int panel = ItemPanelWidth(width(), itemPanelWidth());
    setItemPanelWidth(panel);
    // Layouts re-align the plan view's panel on their own; nothing more to do for wide windows.
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The base class handles the event first, then the panel width is worked out again for the new
    // window width.
    FormResize();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The splitter may only report real sizes once shown, so the width is applied again here.
    FormResize();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    try {
        // A failure while closing the project is shown, but the window still closes, because the
        // event is accepted either way.
        CloseAllFiles();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    event->accept();
}
