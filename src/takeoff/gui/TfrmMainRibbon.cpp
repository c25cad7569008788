// The main window's commands, ribbon, application menu and pages.
#include "TfrmMain.h"

#include "PlanScales.h"

#include "ColourBox.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "PlanView.h"
#include "RecordNavigator.h"
#include "Ribbon.h"
#include "TdmPlan.h"
#include "VexaEditNum.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace
{

// The sheet sizes and drawing scales offered by the plan settings, in list order.

// A pick list whose width fits its longest entry.
QComboBox *pickList(QWidget *parent, const QStringList &items, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The minimum width in characters is the length of the longest item. For example, "1:50" and
    // "1:100" give 5.
    int longest = 0;
    for (const QString &item : items)
        longest = std::max(longest, int(item.size()));
    // The list starts with no entry selected (index -1), so it shows blank until the settings
    // choose an index.
    c->setMinimumContentsLength(longest);
    return c;
}

TVexaEditNum *numberEdit(QWidget *parent, const char *name, int places, double value, int width)
{
    auto *e = new TVexaEditNum(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDecimalPlaces(places);
    e->setAllowNegative(true);
    // The text is the value with exactly the given number of decimals; value 1 with 3 places shows
    // "1.000". Negative numbers are allowed, and the width is fixed in pixels.
    e->setText(QString::number(value, 'f', places));
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

QAction *TfrmMain::makeAction(QAction *&field, const char *name, const QString &caption, const QString &hint)
{
    // Creates the action straight into the caller's field and returns it, so callers can chain
    // setIcon or setShortcut.
    field = new QAction(caption, this);
    field->setObjectName(QString::fromLatin1(name));
    // A non-empty hint becomes both the tooltip and the status tip. An empty hint leaves both
    // unset.
    if (!hint.isEmpty()) {
        field->setToolTip(hint);
        field->setStatusTip(hint);
    }
    // Every action fires the same slot. The lambda captures the action pointer, so runCommand can
    // tell which command was triggered.
    connect(field, &QAction::triggered, this, [this, a = field] { runCommand(a); });
    return field;
}

void TfrmMain::createActions()
{
    TActions &a = FActions;
    QStyle *s = style();
    // Icons come from the current style's standard pixmaps, so they follow the platform look.
    auto icon = [s](QStyle::StandardPixmap p) { return s->standardIcon(p); };

    makeAction(a.acOpenProject, "acOpenProject", QStringLiteral("Open Project"),
               QStringLiteral("Open an existing project"))
        ->setIcon(icon(QStyle::SP_DialogOpenButton));
    makeAction(a.acNewProject, "acNewProject", QStringLiteral("New Project"), QStringLiteral("Create new project file"))
        ->setIcon(icon(QStyle::SP_FileIcon));
    makeAction(a.acReports, "acReports", QStringLiteral("Reports"), QStringLiteral("View, Print, Save, Email Report"))
        ->setIcon(icon(QStyle::SP_FileDialogContentsView));
    makeAction(a.acExportBmp, "acExportBmp", QStringLiteral("Export Plan To Bmp"),
               QStringLiteral("save plan as a bmp file - large footprint high quality"))
        ->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(a.acExportJpeg, "acExportJpeg", QStringLiteral("Export Plan To Jpeg"),
               QStringLiteral("save plan as a jpg file - smaller footprint reasonable quality"))
        ->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(a.acExportPdf, "acExportPdf", QStringLiteral("Export Plan To Pdf"),
               QStringLiteral("save plan as a pdf file - small footprint reasonable quality"))
        ->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(a.acClients, "acClients", QStringLiteral("Clients"), QStringLiteral("clients database"))
        ->setIcon(icon(QStyle::SP_DirHomeIcon));
    makeAction(a.acSuppliers, "acSuppliers", QStringLiteral("Suppliers"), QStringLiteral("suppliers database"))
        ->setIcon(icon(QStyle::SP_DriveNetIcon));
    makeAction(a.acItems, "acItems", QStringLiteral("Items"), QStringLiteral("Items and Kits database"))
        ->setIcon(icon(QStyle::SP_FileDialogListView));
    makeAction(a.acSites, "acSites", QStringLiteral("Sites"), QStringLiteral("sites database"))
        ->setIcon(icon(QStyle::SP_DirIcon));
    makeAction(a.acRanges, "acRanges", QStringLiteral("Ranges"), QStringLiteral("Product ranges database"))
        ->setIcon(icon(QStyle::SP_FileDialogDetailedView));
    makeAction(a.acDiscounts, "acDiscounts", QStringLiteral("Discounts"),
               QStringLiteral("Discount Administrator: supplier discounts of the ranges and bands"))
        ->setIcon(icon(QStyle::SP_DialogApplyButton));
    makeAction(a.acDefaultSettings, "acDefaultSettings", QStringLiteral("Default Settings"),
               QStringLiteral("Preset setting for the system"))
        ->setIcon(icon(QStyle::SP_FileDialogInfoView));
    makeAction(a.acHelp, "acHelp", QStringLiteral("Help"), QString())->setIcon(icon(QStyle::SP_DialogHelpButton));

    // All tutorial actions share one play icon.
    const QIcon video = icon(QStyle::SP_MediaPlay);
    makeAction(a.acVideoOverview, "acVideoOverview", QStringLiteral("Video"), QStringLiteral("Tutorial - Overview"))
        ->setIcon(video);
    makeAction(a.acVideoNewProject, "acVideoNewProject", QStringLiteral("Creating New Projects"),
               QStringLiteral("Tutorial - Creating new projects"))
        ->setIcon(video);
    makeAction(a.acVideoLocateProject, "acVideoLocateProject", QStringLiteral("Locating Projects"),
               QStringLiteral("Tutorial - Locating projects"))
        ->setIcon(video);
    makeAction(a.acVideoDefaults, "acVideoDefaults", QStringLiteral("Default Settings"),
               QStringLiteral("Tutorial - Default settings"))
        ->setIcon(video);
    makeAction(a.acVideoReports, "acVideoReports", QStringLiteral("Reports"),
               QStringLiteral("Tutorial - Material Reports"))
        ->setIcon(video);

    makeAction(a.acImportPdf, "acImportPdf", QStringLiteral("Import Pdf Plan"),
               QStringLiteral("Extract and import pdf drawing"))
        ->setIcon(icon(QStyle::SP_ArrowDown));
    makeAction(a.acRenamePlan, "acRenamePlan", QStringLiteral("Rename Plan"), QStringLiteral("Change name of plan"))
        ->setIcon(icon(QStyle::SP_FileLinkIcon));
    makeAction(a.acImportNonPdf, "acImportNonPdf", QStringLiteral("Import Non Pdf"),
               QStringLiteral("Import non pdf drawing"))
        ->setIcon(icon(QStyle::SP_DirOpenIcon));
    makeAction(a.acDeletePlan, "acDeletePlan", QStringLiteral("Delete Plan"),
               QStringLiteral("Remove plan from project"))
        ->setIcon(icon(QStyle::SP_TrashIcon));
    makeAction(a.acCalibrate, "acCalibrate", QStringLiteral("Calibrate Plan"),
               QStringLiteral("Calibrate plan for accurate measurement"))
        ->setIcon(icon(QStyle::SP_FileDialogToParent));
    makeAction(a.acVideoPdfImport, "acVideoPdfImport", QStringLiteral("Video"),
               QStringLiteral("Tutorial - Importing PDF plans"))
        ->setIcon(video);
    makeAction(a.acVideoCalibration, "acVideoCalibration", QStringLiteral("Video"),
               QStringLiteral("Tutorial - Plan set-up and calibration"))
        ->setIcon(video);

    makeAction(a.acAddSection, "acAddSection", QStringLiteral("Add Section"),
               QStringLiteral("Insert a new take-off section into the plan"))
        ->setIcon(icon(QStyle::SP_FileDialogNewFolder));
    makeAction(a.acDeleteSection, "acDeleteSection", QStringLiteral("Delete Section"),
               QStringLiteral("Remove the take-off section and its items from the plan"))
        ->setIcon(icon(QStyle::SP_TrashIcon));
    makeAction(a.acRenameSection, "acRenameSection", QStringLiteral("Rename Section"),
               QStringLiteral("Change name of the take-off section"))
        ->setIcon(icon(QStyle::SP_FileLinkIcon));
    makeAction(a.acVideoSections, "acVideoSections", QStringLiteral("Video"),
               QStringLiteral("Tutorial - Sections and overlays"))
        ->setIcon(video);

    makeAction(a.acSaveCost, "acSaveCost", QStringLiteral("Save Cost"), QStringLiteral("Save edited cost to database"))
        ->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(a.acSaveTime, "acSaveTime", QStringLiteral("Save Time"), QStringLiteral("Save edited time to database"))
        ->setIcon(icon(QStyle::SP_DialogSaveButton));
    makeAction(a.acNewDbItem, "acNewDbItem", QStringLiteral("New db Item"),
               QStringLiteral("Create a new item in database"))
        ->setIcon(icon(QStyle::SP_FileIcon));
    makeAction(a.acDeleteItem, "acDeleteItem", QStringLiteral("Delete Item"),
               QStringLiteral("Remove selected item from takeoff"))
        ->setIcon(icon(QStyle::SP_TrashIcon));
    // The & makes C the mnemonic letter of Cut Area.
    makeAction(a.acCutArea, "acCutArea", QStringLiteral("&Cut Area"),
               QStringLiteral("Remove a sub area from an area object. eg. window space from brickwork"))
        ->setIcon(icon(QStyle::SP_DialogDiscardButton));
    makeAction(a.acUndo, "acUndo", QStringLiteral("Undo"), QStringLiteral("Take back the last change of the take-off"))
        ->setIcon(icon(QStyle::SP_ArrowBack));
    // Undo uses the platform's standard key sequences. Redo gets both Ctrl+Y and Ctrl+Shift+Z, so
    // either habit works.
    a.acUndo->setShortcuts(QKeySequence::Undo);
    makeAction(a.acRedo, "acRedo", QStringLiteral("Redo"), QStringLiteral("Do again what was taken back"))
        ->setIcon(icon(QStyle::SP_ArrowForward));
    a.acRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Fit is Ctrl+0 and Fit width is Ctrl+Alt+0. Neither has an icon.
    makeAction(a.acFit, "acFit", QStringLiteral("Fit"), QStringLiteral("Zoom so the whole plan is in view"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    makeAction(a.acFitWidth, "acFitWidth", QStringLiteral("Fit width"),
               QStringLiteral("Zoom so the width of the plan is in view"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0));
    makeAction(a.acCountSimilar, "acCountSimilar", QStringLiteral("Count &Similar"),
               QStringLiteral("Box one symbol on the plan: every place where it appears again is proposed, to be "
                              "stored as Count or Drop items of the current item"))
        ->setIcon(icon(QStyle::SP_FileDialogContentsView));
    makeAction(a.acVideoTakeoff, "acVideoTakeoff", QStringLiteral("Video"),
               QStringLiteral("Tutorial - Quantities and take-off"))
        ->setIcon(video);

    makeAction(a.acAbout, "acAbout", QStringLiteral("About"),
               QStringLiteral("Details of the program such as version number"))
        ->setIcon(icon(QStyle::SP_MessageBoxInformation));
    makeAction(a.acTutorialVideos, "acTutorialVideos", QStringLiteral("Tutorial Videos"),
               QStringLiteral("Tutorial - Overview"))
        ->setIcon(video);
    makeAction(a.acSupport, "acSupport", QStringLiteral("Technical Support"),
               QStringLiteral("Open the technical support page"))
        ->setIcon(icon(QStyle::SP_MessageBoxQuestion));
    makeAction(a.acExit, "acExit", QStringLiteral("Exit"), QStringLiteral("Exit"))
        ->setIcon(icon(QStyle::SP_DialogCloseButton));
    // Overrides the status tip that makeAction set from the hint, giving Exit a longer text there.
    a.acExit->setStatusTip(QStringLiteral("Quits the application"));

    // These two have no hint and appear only in the item grid's popup menu built in createPages.
    makeAction(a.miDeleteItem, "miDeleteItem", QStringLiteral("Delete selected Item"), QString());
    makeAction(a.miRemoveArea, "miRemoveArea", QStringLiteral("Remove Area within Selected Object"), QString());

    // More tutorials behind the File tab's Video button.
    auto *videos = new QMenu(this);
    videos->addAction(a.acVideoNewProject);
    videos->addAction(a.acVideoLocateProject);
    videos->addAction(a.acVideoDefaults);
    videos->addAction(a.acVideoReports);
    // The overview action carries the other four tutorials as its menu.
    a.acVideoOverview->setMenu(videos);

    // FGuarded gathers twelve of the project commands: the two imports, the three exports,
    // calibrate, delete plan, the three section edits, delete item and new db item. It leaves out
    // Reports, Rename Plan, Cut Area and the two Save commands, which projectComponents includes.
    FGuarded = {a.acImportPdf,  a.acImportNonPdf, a.acExportBmp,     a.acExportJpeg,    a.acExportPdf,  a.acCalibrate,
                a.acDeletePlan, a.acAddSection,   a.acDeleteSection, a.acRenameSection, a.acDeleteItem, a.acNewDbItem};
}

void TfrmMain::createRibbon()
{
    // createActions must run first, because every tab and the application menu read the action
    // pointers from FActions.
    FRibbon = new Ribbon(this);
    // Tabs are added in the order File, Plan, Sections, Take-off. setCurrentIndex takes tabFile
    // and tabPlan as indexes into this order, so reordering these calls must keep those constants
    // in step.
    createFileTab();
    createPlanTab();
    createSectionsTab();
    createTakeoffTab();
    createApplicationMenu();
    // New and Open also sit in quick access. These are the same QAction objects, so their enabled
    // state is shared everywhere they appear.
    FRibbon->addQuickAccessAction(FActions.acNewProject);
    FRibbon->addQuickAccessAction(FActions.acOpenProject);
    FRibbon->setCurrentIndex(tabFile);
}

void TfrmMain::createFileTab()
{
    const TActions &a = FActions;
    RibbonTab *tab = FRibbon->addTab(QStringLiteral("File"));

    // A command placed in several groups or tabs, like Help, is one action, so enabling or
    // disabling it changes every place at once.
    RibbonGroup *g = tab->addGroup(QStringLiteral("Open & Reports"));
    g->addLargeAction(a.acOpenProject);
    g->addLargeAction(a.acNewProject);
    g->addLargeAction(a.acReports);

    g = tab->addGroup(QStringLiteral("Export Plan"));
    g->addSmallAction(a.acExportBmp);
    g->addSmallAction(a.acExportJpeg);
    g->addSmallAction(a.acExportPdf);

    g = tab->addGroup(QStringLiteral("Database & Settings"));
    g->addSmallAction(a.acClients);
    g->addSmallAction(a.acSuppliers);
    g->addSmallAction(a.acItems);
    g->addSmallAction(a.acSites);
    g->addSmallAction(a.acRanges);
    g->addSmallAction(a.acDiscounts);
    g->addSmallAction(a.acDefaultSettings);

    g = tab->addGroup(QStringLiteral("Help"));
    g->addLargeAction(a.acHelp);
    g->addLargeAction(a.acVideoOverview);
}

void TfrmMain::createPlanTab()
{
    const TActions &a = FActions;
    TControls &c = FControls;
    RibbonTab *tab = FRibbon->addTab(QStringLiteral("Plan"));

    RibbonGroup *g = tab->addGroup(QStringLiteral("Edit Plan"));
    // The plan lookup gets its rows from qryPlan only in bindDataModule, which therefore has to
    // run after createRibbon.
    c.dbluPlan = new DbLookupCombo(g);
    c.dbluPlan->setObjectName(QStringLiteral("dbluPlan"));
    c.dbluPlan->setMinimumContentsLength(22);
    c.dbluPlan->setToolTip(QStringLiteral("Plans of the project"));
    g->addLabelledWidget(QStringLiteral("Plan"), c.dbluPlan);
    g->addSmallAction(a.acRenamePlan);
    g->addSmallAction(a.acDeletePlan);
    g->addLargeAction(a.acImportPdf);
    g->addLargeAction(a.acImportNonPdf);

    g = tab->addGroup(QStringLiteral("Edit Settings"));
    // Both lists start blank; ShowPlanSettings later selects the calibration's indexes with
    // signals blocked.
    c.edDrawingSize = pickList(g, drawingSizes(), "edDrawingSize");
    c.edDrawingScale = pickList(g, drawingScaleTexts(), "edDrawingScale");
    c.sbScale = new QSpinBox(g);
    c.sbScale->setObjectName(QStringLiteral("sbScale"));
    // The zoom has no upper bound worth the name; below 1 it would be no picture at all.
    c.sbScale->setRange(1, 100000);
    // The zoom moves in steps of 25 and starts at 100%.
    c.sbScale->setSingleStep(25);
    c.sbScale->setValue(100);
    c.sbScale->setAlignment(Qt::AlignRight);
    g->addLabelledWidget(QStringLiteral("Size"), c.edDrawingSize);
    g->addLabelledWidget(QStringLiteral("Scale"), c.edDrawingScale);
    g->addLabelledWidget(QStringLiteral("Zoom%"), c.sbScale);
    // Rotate offers quarter turns in degrees and starts on the first entry, "0", which is also
    // where InitialisePlanSetting puts it back.
    c.cbRotate = pickList(g, {QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("270")},
                          "cbRotate");
    c.cbRotate->setCurrentIndex(0);
    c.sbDpi = new QSpinBox(g);
    c.sbDpi->setObjectName(QStringLiteral("sbDpi"));
    // Dpi runs from 0 to 1000 in steps of 25. It is normally set from the calibration by
    // ShowPlanSettings.
    c.sbDpi->setRange(0, 1000);
    c.sbDpi->setSingleStep(25);
    c.sbDpi->setAlignment(Qt::AlignRight);
    c.sbDpi->setToolTip(
        QStringLiteral("ONLY override if program can not set automatically and you know the correct setting"));
    g->addLabelledWidget(QStringLiteral("Rotate"), c.cbRotate);
    g->addLabelledWidget(QStringLiteral("Dpi"), c.sbDpi);
    // Fit and Fit width are shown here and again in the Take-off tab's View group.
    g->addSmallAction(a.acFit);
    g->addSmallAction(a.acFitWidth);

    g = tab->addGroup(QStringLiteral("Calibration"));
    g->addLargeAction(a.acCalibrate);
    c.lblCalibration = new QLabel(g);
    c.lblCalibration->setObjectName(QStringLiteral("lblCalibration"));
    c.lblCalibration->setAlignment(Qt::AlignCenter);
    c.lblCalibration->setFrameShape(QFrame::StyledPanel);
    // The indicator is a framed, centred label at least 110 pixels wide. autoFillBackground makes
    // the palette's background colour visible on it.
    c.lblCalibration->setMinimumWidth(110);
    c.lblCalibration->setAutoFillBackground(true);
    g->addColumnWidget(c.lblCalibration);

    g = tab->addGroup(QStringLiteral("Help"));
    g->addLargeAction(a.acHelp);
    // Both tutorials have the caption Video, so they get longer texts here to tell them apart.
    g->addSmallAction(a.acVideoPdfImport)->setText(QStringLiteral("Video (PDF import)"));
    g->addSmallAction(a.acVideoCalibration)->setText(QStringLiteral("Video (plan set-up)"));
}

void TfrmMain::createSectionsTab()
{
    const TActions &a = FActions;
    TControls &c = FControls;
    RibbonTab *tab = FRibbon->addTab(QStringLiteral("Plan Sections"));

    RibbonGroup *g = tab->addGroup(QStringLiteral("Edit Sections"));
    // The section lookup is bound to qrySection in bindDataModule, the same way as the plan
    // lookup.
    c.dbluSection = new DbLookupCombo(g);
    c.dbluSection->setObjectName(QStringLiteral("dbluSection"));
    c.dbluSection->setMinimumContentsLength(22);
    c.dbluSection->setToolTip(QStringLiteral("Take-off sections of the plan"));
    g->addLabelledWidget(QStringLiteral("Section"), c.dbluSection);
    g->addLargeAction(a.acAddSection);
    g->addLargeAction(a.acDeleteSection);
    g->addLargeAction(a.acRenameSection);

    g = tab->addGroup(QStringLiteral("Help"));
    g->addLargeAction(a.acHelp);
    g->addLargeAction(a.acVideoSections);
}

void TfrmMain::createTakeoffTab()
{
    const TActions &a = FActions;
    TControls &c = FControls;
    RibbonTab *tab = FRibbon->addTab(QStringLiteral("Plan Take-off"));

    RibbonGroup *g = tab->addGroup(QStringLiteral("Insert"));
    c.cbDbItem = new QCheckBox(QStringLiteral("&Use db Item"), g);
    c.cbDbItem->setObjectName(QStringLiteral("cbDbItem"));
    c.cbDbItem->setToolTip(QStringLiteral("Pickup ''selected'' database item on entry"));
    c.cbDbItem->setChecked(true);
    g->addSmallWidget(c.cbDbItem);
    c.edDbItem = new QLineEdit(QStringLiteral("No database item selected"), g);
    c.edDbItem->setObjectName(QStringLiteral("edDbItem"));
    c.edDbItem->setMinimumWidth(260);
    g->addLabelledWidget(QStringLiteral("&Desc"), c.edDbItem);
    c.edUOM = new QComboBox(g);
    c.edUOM->setObjectName(QStringLiteral("edUOM"));
    c.edUOM->setEditable(true);
    // The unit box is editable, so a unit that is not in unitsOfMeasure can be typed in. The first
    // listed unit is selected to start.
    c.edUOM->addItems(unitsOfMeasure());
    c.edUOM->setCurrentIndex(0);
    g->addLabelledWidget(QStringLiteral("U&om"), c.edUOM);

    // Cost and Time each with the button that writes it back to the catalogue.
    auto withButton = [g](QWidget *edit, QAction *action) {
        // Each edit and its button sit in one zero-margin row with an auto-raised button showing
        // the action's icon and text. The group then lays the pair out as a single widget.
        auto *w = new QWidget(g);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addWidget(edit);
        auto *b = new QToolButton(w);
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        h->addWidget(b);
        return w;
    };
    c.edCost = numberEdit(g, "edCost", 4, 0, 80);
    c.edFit = numberEdit(g, "edFit", 4, 0, 80);
    // setBuddy on the returned label points the &Cost and &Time mnemonics at the edit, not at the
    // row container.
    g->addLabelledWidget(QStringLiteral("&Cost"), withButton(c.edCost, a.acSaveCost))->setBuddy(c.edCost);
    g->addLabelledWidget(QStringLiteral("&Time"), withButton(c.edFit, a.acSaveTime))->setBuddy(c.edFit);
    // The widgets after this point start a new column in the Insert group.
    g->newColumn();

    auto *measure = new QGroupBox(QStringLiteral("&Measure"), g);
    measure->setObjectName(QStringLiteral("gbMeasure"));
    auto *grid = new QGridLayout(measure);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    // Tool holds a reference to the FControls field, so the loop can create each radio button
    // straight into its member.
    struct Tool {
        QRadioButton *&field;
        const char *name;
        const char *caption;
        const char *hint;
    };
    const Tool tools[] = {
        {c.rblinear, "rblinear", "Line",
         "Set measure to individual line. Left click, hold and drag cursor to end point, release to finish."},
        {c.rbPath, "rbPath", "Path",
         "Set measure to a path of lines. Left click on each point - right click or Off to finish measure"},
        {c.rbCount, "rbCount", "Count", "Set measure to count items. Left click location of items"},
        {c.rbDrop, "rbDrop", "Drop", "Set measure to count drops/rises. Left click location of items"},
        {c.rbArea, "rbArea", "Area",
         "Set measure to a area. Left click on each point - right click or Off to finish measure. DO NOT intersect "
         "lines on the same area"},
        {c.rbOff, "rbOff", "Off", "End current measure and deselect measurement/takeoff"},
    };
    int i = 0;
    for (const Tool &t : tools) {
        // The buttons share the group box as parent. Auto-exclusive radio buttons with one parent
        // form one group, so checking one unchecks the others.
        t.field = new QRadioButton(QString::fromLatin1(t.caption), measure);
        t.field->setObjectName(QString::fromLatin1(t.name));
        t.field->setToolTip(QString::fromLatin1(t.hint));
        // The buttons fill the grid column by column, three rows each. Line, Path and Count go in
        // column 0; Drop, Area and Off go in column 1. Area, at i = 4, lands in row 1, column 1.
        grid->addWidget(t.field, i % 3, i / 3);
        ++i;
    }
    // Off is the starting tool, the same state ClearPlan and InitialisePlanSetting return to.
    c.rbOff->setChecked(true);
    g->addColumnWidget(measure);

    // Depth starts at 1.000 with three decimals. Line thickness starts at 2 with no decimals.
    c.edDrop = numberEdit(g, "edDrop", 3, 1, 70);
    c.edDrop->setToolTip(QStringLiteral("Set length of drop, depth/height for cubes"));
    c.edLineFill = numberEdit(g, "edLineFill", 0, 2, 70);
    c.edLineFill->setToolTip(QStringLiteral("Set next line thickness"));
    c.cbColour = new ColourBox(g);
    c.cbColour->setObjectName(QStringLiteral("cbColour"));
    c.cbColour->setToolTip(QStringLiteral("Set next object colour"));
    c.cbColour->setColour(Qt::blue);
    g->addLabelledWidget(QStringLiteral("De&pth"), c.edDrop);
    g->addLabelledWidget(QStringLiteral("&Line"), c.edLineFill);
    g->addLabelledWidget(QStringLiteral("Colou&r"), c.cbColour);
    c.cbSnap = new QCheckBox(QStringLiteral("S&nap"), g);
    c.cbSnap->setObjectName(QStringLiteral("cbSnap"));
    c.cbSnap->setToolTip(QStringLiteral("Snap Horizontal and Vertical lines into place"));
    // Snap starts on. WireReportCommands reads this checkbox when it renders an export.
    c.cbSnap->setChecked(true);
    g->addSmallWidget(c.cbSnap);

    g = tab->addGroup(QStringLiteral("Edit"));
    g->addLargeAction(a.acNewDbItem);
    g->addLargeAction(a.acDeleteItem);
    g->addLargeAction(a.acCutArea);
    g->addLargeAction(a.acCountSimilar);

    g = tab->addGroup(QStringLiteral("Undo"));
    g->addLargeAction(a.acUndo);
    g->addLargeAction(a.acRedo);

    g = tab->addGroup(QStringLiteral("View"));
    g->addSmallAction(a.acFit);
    g->addSmallAction(a.acFitWidth);

    g = tab->addGroup(QStringLiteral("Help"));
    g->addLargeAction(a.acHelp);
    g->addLargeAction(a.acVideoTakeoff);
}

void TfrmMain::createApplicationMenu()
{
    const TActions &a = FActions;
    QMenu *m = FRibbon->applicationMenu();
    // The application menu reuses the tabs' actions, so its entries share their enabled state and
    // their runCommand route.
    QMenu *file = m->addMenu(QStringLiteral("File"));
    file->addAction(a.acNewProject);
    file->addAction(a.acOpenProject);
    file->addAction(a.acImportPdf);
    file->addAction(a.acImportNonPdf);
    file->addAction(a.acExportBmp);
    file->addAction(a.acExportJpeg);
    file->addAction(a.acExportPdf);
    m->addAction(a.acReports);
    m->addAction(a.acDefaultSettings);
    QMenu *db = m->addMenu(QStringLiteral("Database"));
    db->addAction(a.acClients);
    db->addAction(a.acSites);
    db->addAction(a.acSuppliers);
    db->addAction(a.acRanges);
    db->addAction(a.acDiscounts);
    db->addAction(a.acItems);
    QMenu *help = m->addMenu(QStringLiteral("Help"));
    help->addAction(a.acAbout);
    help->addAction(a.acHelp);
    help->addAction(a.acTutorialVideos);
    help->addAction(a.acSupport);
    m->addSeparator();
    m->addAction(a.acExit);
    m->addSeparator();
    // LoadRecentFiles clears and refills this submenu through FPages.miRecent, so this method must
    // run before the first LoadRecentFiles call.
    FPages.miRecent = m->addMenu(QStringLiteral("Recent Projects"));
    FPages.miRecent->setObjectName(QStringLiteral("miRecent"));
}

void TfrmMain::createPages()
{
    TPages &p = FPages;
    p.pcMain = new QTabWidget(this);
    p.pcMain->setObjectName(QStringLiteral("pcMain"));

    // "Plan": the plan view, and the item grid on the right.
    p.tsPlan = new QWidget(p.pcMain);
    p.tsPlan->setObjectName(QStringLiteral("tsPlan"));
    auto *planLayout = new QVBoxLayout(p.tsPlan);
    planLayout->setContentsMargins(0, 0, 0, 0);
    p.splitPlan = new QSplitter(Qt::Horizontal, p.tsPlan);
    p.splitPlan->setObjectName(QStringLiteral("splitPlan"));
    // Neither side of the splitter can be dragged down to zero width.
    p.splitPlan->setChildrenCollapsible(false);
    planLayout->addWidget(p.splitPlan);

    p.planViewContainer = new QWidget(p.splitPlan);
    p.planViewContainer->setObjectName(QStringLiteral("pnlPlanView"));
    auto *viewLayout = new QVBoxLayout(p.planViewContainer);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    p.planView = new PlanView(p.planViewContainer);
    p.planView->setObjectName(QStringLiteral("IPlan"));
    viewLayout->addWidget(p.planView);

    p.pnlItems = new QWidget(p.splitPlan);
    p.pnlItems->setObjectName(QStringLiteral("pnlItems"));
    auto *itemLayout = new QVBoxLayout(p.pnlItems);
    itemLayout->setContentsMargins(2, 0, 0, 0);
    itemLayout->setSpacing(2);
    p.GridPlan = new DbGrid(p.pnlItems);
    p.GridPlan->setObjectName(QStringLiteral("GridPlan"));
    p.GridPlan->setToolTip(QStringLiteral("Click to locate item or start of line on plan."));
    // The grid asks for a custom context menu. The lambda maps pos from viewport coordinates, as a
    // scroll area reports them, to global coordinates before showing pmGrid.
    p.GridPlan->setContextMenuPolicy(Qt::CustomContextMenu);
    // Columns default to 58 pixels. bindDataModule later makes DESCRIPTION the stretching column.
    p.GridPlan->horizontalHeader()->setDefaultSectionSize(58);
    p.pmGrid = new QMenu(p.GridPlan);
    p.pmGrid->setObjectName(QStringLiteral("pmGrid"));
    p.pmGrid->addAction(FActions.miDeleteItem);
    p.pmGrid->addAction(FActions.miRemoveArea);
    p.pmGrid->addSeparator();
    // Undo and Redo appear in the grid's popup as the same actions as on the ribbon.
    p.pmGrid->addAction(FActions.acUndo);
    p.pmGrid->addAction(FActions.acRedo);
    connect(p.GridPlan, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FPages.pmGrid->popup(FPages.GridPlan->viewport()->mapToGlobal(pos)); });
    // Stretch 1 gives the grid all spare height, while the navigator keeps its own height.
    itemLayout->addWidget(p.GridPlan, 1);
    p.navItems = new RecordNavigator(p.pnlItems);
    p.navItems->setObjectName(QStringLiteral("navItems"));
    p.navItems->setVisibleButtons(RecordNavigator::Moves);
    p.navItems->setToolTip(QStringLiteral("Scroll Items"));
    itemLayout->addWidget(p.navItems);

    p.splitPlan->addWidget(p.planViewContainer);
    p.splitPlan->addWidget(p.pnlItems);
    // Extra width goes to the plan view, and the item panel keeps its size.
    p.splitPlan->setStretchFactor(0, 1);
    p.splitPlan->setStretchFactor(1, 0);
    p.pcMain->addTab(p.tsPlan, QStringLiteral("Plan"));

    // "Database": the catalogue pages.
    p.tsDatabase = new QWidget(p.pcMain);
    p.tsDatabase->setObjectName(QStringLiteral("tsDatabase"));
    auto *dbLayout = new QVBoxLayout(p.tsDatabase);
    dbLayout->setContentsMargins(0, 0, 0, 0);
    p.pcDatabase = new QTabWidget(p.tsDatabase);
    p.pcDatabase->setObjectName(QStringLiteral("pcDatabase"));
    p.tsPartsDatabase = new QWidget(p.pcDatabase);
    p.tsPartsDatabase->setObjectName(QStringLiteral("tsPartsDatabase"));
    // The two catalogue pages get empty vertical layouts, so widgets can be placed into them
    // through layout().
    new QVBoxLayout(p.tsPartsDatabase);
    p.tsAssemblyDatabase = new QWidget(p.pcDatabase);
    p.tsAssemblyDatabase->setObjectName(QStringLiteral("tsAssemblyDatabase"));
    new QVBoxLayout(p.tsAssemblyDatabase);
    p.pcDatabase->addTab(p.tsPartsDatabase, QStringLiteral("Parts Database"));
    p.pcDatabase->addTab(p.tsAssemblyDatabase, QStringLiteral("Assembly Database"));
    dbLayout->addWidget(p.pcDatabase);
    p.pcMain->addTab(p.tsDatabase, QStringLiteral("Database"));

    // The ribbon sits above the pages with no margins, and the pages take the spare height.
    // FRibbon must already exist from createRibbon.
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FRibbon);
    layout->addWidget(p.pcMain, 1);
    setCentralWidget(central);
}

void TfrmMain::bindDataModule()
{
    // This needs createPages and createRibbon to have run, because it binds the grid, the
    // navigator and both lookups they create.
    TdmPlan &dm = *FdmPlan;
    Dataset &groups = dm.qryItemGroup;
    // The grid shows these five qryItemGroup fields in this order. Only FIT and UOM get titles set
    // here.
    groups.setVisibleFields({QStringLiteral("QTY"), QStringLiteral("DESCRIPTION"), QStringLiteral("COST"),
                             QStringLiteral("FIT"), QStringLiteral("UOM")});
    groups.setColumnTitle(QStringLiteral("FIT"), QStringLiteral("Fit"));
    groups.setColumnTitle(QStringLiteral("UOM"), QStringLiteral("Uom"));
    FPages.GridPlan->setDataset(&groups);
    FPages.GridPlan->setStretchField(QStringLiteral("DESCRIPTION"));
    // The grid and the navigator share qryItemGroup, so moving with either one moves the other.
    FPages.navItems->setDataset(&groups);
    FControls.dbluPlan->setSource(&dm.qryPlan, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    // The pages of a PDF come in as "..._1" to "..._17": page 2 before page 10.
    FControls.dbluPlan->setNaturalOrder(true);
    // Both lookups key on ID and show DESCRIPTION. That is why OpenFiles can select them with
    // setKeyValue on a plan or section ID.
    FControls.dbluSection->setSource(&dm.qrySection, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
}
