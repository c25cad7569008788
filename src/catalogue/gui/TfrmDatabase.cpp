/*
 * Runs the Database dialog: a Parts tab with Browse, Edit and New pages, a Kits/Assemblies tab and
 * a Reports tab, all over three data modules it creates and owns. A single search panel is moved
 * between the Browse page and the kits page as the main tab changes. The Edit page's widgets are
 * tied to the current qryPart row through m_links, and cached part edits are written by
 * WritePartChanges whenever the user leaves the page, searches, refreshes or steps the navigator.
 * The New page collects values into TNewPartValues for PostNewPart. Key presses in the window are
 * caught application-wide by KeyPreview and routed to handleKey; bounds are read from the ini file
 * at creation, applied on first show and saved on close.
 */
#include "TfrmDatabase.h"

#include "AppError.h"
#include "CatalogueMaintenance.h"
#include "CataloguePickers.h"
#include "Db.h"
#include "DbFieldLinks.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "FitTimes.h"
#include "FormSize.h"
#include "HelpWindow.h"
#include "IniFile.h"
#include "RecordNavigator.h"
#include "ReportHelp.h"
#include "TDataModuleAssembly.h"
#include "TDataModuleData.h"
#include "TDataModuleRptDb.h"
#include "TfmDbSearch.h"
#include "TfrmDbAssemblyNew.h"
#include "VexaCurrEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

// Ini section that holds the saved window bounds, keyed by object name plus Top, Left, Right and
// Bottom.
const QString kFormSize = QStringLiteral("FormSize");
// The order must match btnPostClick: index 0 gives an empty ITEM_TYPE, 1 gives "S" and 2 gives
// "I".
const QString kItemTypes[] = {QStringLiteral("Material and Labour"), QStringLiteral("Material Only"),
                              QStringLiteral("Labour Only")};

QToolButton *searchAddButton(QWidget *parent, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(hint);
    // The hint doubles as the accessible name because the button shows only an icon.
    b->setAccessibleName(hint);
    return b;
}

// A pick list with its search-and-add button beside it.
QWidget *withButton(QWidget *parent, QWidget *field, QToolButton *button)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(field, 1);
    // A null button leaves the field alone in its row.
    if (button)
        l->addWidget(button);
    return w;
}

// A field of one character needs no line's width.
void narrow(QLineEdit *edit)
{
    // Room for five digits plus 16 pixels of frame and padding.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
}

DbLookupCombo *lookup(QWidget *parent, const char *name, int rows = 10)
{
    auto *c = new DbLookupCombo(parent);
    c->setObjectName(QLatin1String(name));
    // Range lists pass 20 visible rows; the others keep 10.
    c->setMaxVisibleItems(rows);
    return c;
}

bool isEditing(const Dataset &ds)
{
    // A row still in Edit or Insert must be posted before its cached changes can be applied.
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

} // namespace

TfrmDatabase::TfrmDatabase(const TFolders &folders, QWidget *parent) : QDialog(parent), m_folders(folders)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("Database"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    resize(1280, 860);
    // Pages and modules first, then FormCreate binds them, so FormCreate may assume every widget
    // exists.
    buildWindow();
    FormCreate();
    // The window sees its keys before its controls do.
    m_keyPreview = std::make_unique<KeyPreview>(this);
    // The filter sits on the application object so it sees every key press before the focused
    // control does; KeyPreview itself limits it to this window.
    qApp->installEventFilter(m_keyPreview.get());
}

TfrmDatabase::~TfrmDatabase()
{
    // Removed before the unique_ptr destroys the filter object, so the application never calls
    // into a freed filter.
    qApp->removeEventFilter(m_keyPreview.get());
    // Unregisters each report dataset by name so frxReport1 holds no reference to FdmRptDb's
    // datasets.
    for (auto &[name, ds] : FdmRptDb->reportDatasets())
        frxReport1.removeDataset(name);
}

// --- Building ---------------------------------------------------------------------------------

void TfrmDatabase::buildWindow()
{
    // Both catalogue modules read their settings from the program ini file.
    FdmData = std::make_unique<TDataModuleData>(m_folders.ProgramIni);
    FdmAssembly = std::make_unique<TDataModuleAssembly>(m_folders.ProgramIni);
    FdmRptDb = std::make_unique<TDataModuleRptDb>();

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    tsParts = new QWidget(pcMain);
    tsKits = buildKitsPage();
    tsReports = buildReportsPage();
    pcMain->addTab(tsParts, QStringLiteral("Parts"));
    pcMain->addTab(tsKits, QStringLiteral("Kits/Assemblies"));
    pcMain->addTab(tsReports, QStringLiteral("Reports"));

    pcParts = new QTabWidget(tsParts);
    pcParts->setObjectName(QStringLiteral("pcParts"));
    tsBrowse = new QWidget(pcParts);
    m_browseLayout = new QVBoxLayout(tsBrowse);
    // The panel starts on the Browse page; placeSearchPanel moves it to the kits page and back.
    fmDbSearch = new TfmDbSearch(tsBrowse);
    m_browseLayout->addWidget(fmDbSearch);
    tsEdit = buildEditPage();
    tsNew = buildNewPage();
    pcParts->addTab(tsBrowse, QStringLiteral("Browse Parts"));
    pcParts->addTab(tsEdit, QStringLiteral("Edit Part"));
    pcParts->addTab(tsNew, QStringLiteral("New Part"));
    auto *partsLayout = new QVBoxLayout(tsParts);
    partsLayout->setContentsMargins(4, 4, 4, 4);
    partsLayout->addWidget(pcParts);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pcMain);

    // Enter belongs to the fields and grids here, never to a default button.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Tab changes go through mainPageChanged and partsPageChanged, which write pending edits of
    // the page being left.
    connect(pcMain, &QTabWidget::currentChanged, this, &TfrmDatabase::mainPageChanged);
    connect(pcParts, &QTabWidget::currentChanged, this, &TfrmDatabase::partsPageChanged);
    // Only Resize is used from this filter, to size the kit grids.
    pcMain->installEventFilter(this);
}

QWidget *TfrmDatabase::buildEditPage()
{
    auto *page = new QWidget(pcParts);
    page->setObjectName(QStringLiteral("tsEdit"));

    navPart = new RecordNavigator(page);
    navPart->setObjectName(QStringLiteral("navPart"));
    // No Insert button: new parts are made on the New Part page via btnPostClick.
    navPart->setVisibleButtons(RecordNavigator::Prior | RecordNavigator::Next | RecordNavigator::Delete |
                               RecordNavigator::Edit | RecordNavigator::Post | RecordNavigator::Cancel |
                               RecordNavigator::Refresh);
    navPart->setToolTip(QStringLiteral("F2 to Select"));
    navPart->setMovesWhileEditing(true);
    btnEditHelp = new QPushButton(QStringLiteral("Help"), page);

    dbluSupplier = lookup(page, "dbluSupplier");
    btnSupplier = searchAddButton(page, QStringLiteral("Search/Add Supplier"));
    dbluRange = lookup(page, "dbluRange", 20);
    btnRange = searchAddButton(page, QStringLiteral("Search/Add Range"));
    dbluSubRange = lookup(page, "dbluSubRange");
    edCode = new QLineEdit(page);
    edCode->setObjectName(QStringLiteral("edCode"));
    edDescription = new QLineEdit(page);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    cbMeasure = new QComboBox(page);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    cbMeasure->addItems(MeasureList());
    edCost = new TVexaCurrEdit(page);
    edCost->setObjectName(QStringLiteral("edCost"));
    edTime = new QLineEdit(page);
    edTime->setObjectName(QStringLiteral("edTime"));
    edFix = new QLineEdit(page);
    edFix->setObjectName(QStringLiteral("edFix"));
    edUpdated = new QDateEdit(page);
    edUpdated->setObjectName(QStringLiteral("edUpdated"));
    edUpdated->setCalendarPopup(true);
    dbluMarkup = lookup(page, "dbluMarkup");
    btnMarkup = searchAddButton(page, QStringLiteral("Search/Add material markup types"));
    dbluRateMarkup = lookup(page, "dbluRateMarkup");
    btnRateMarkup = searchAddButton(page, QStringLiteral("Search/Add Labour rates and markup types"));
    edItemType = new QLineEdit(page);
    edItemType->setObjectName(QStringLiteral("edItemType"));
    edItemType->setToolTip(QStringLiteral(
        "Enter 'S' for Material/Supply Only, 'I' for Labour/Install Only or leave for Material and Labour"));
    narrow(edFix);
    narrow(edItemType);

    auto *part = new QGroupBox(page);
    auto *pf = new QFormLayout(part);
    pf->addRow(QStringLiteral("Supplier"), withButton(part, dbluSupplier, btnSupplier));
    pf->addRow(QStringLiteral("Range"), withButton(part, dbluRange, btnRange));
    pf->addRow(QStringLiteral("Sub Range"), dbluSubRange);
    pf->addRow(QStringLiteral("Code"), edCode);
    pf->addRow(QStringLiteral("Description"), edDescription);
    pf->addRow(QStringLiteral("Measure"), cbMeasure);
    pf->addRow(QStringLiteral("Fix/Phase"), edFix);
    pf->addRow(QStringLiteral("Updated"), edUpdated);
    pf->addRow(QStringLiteral("Item Type"), edItemType);
    auto *material = new QGroupBox(QStringLiteral("Material"), page);
    auto *mf = new QFormLayout(material);
    mf->addRow(QStringLiteral("Cost"), edCost);
    mf->addRow(QStringLiteral("Markup"), withButton(material, dbluMarkup, btnMarkup));
    auto *labour = new QGroupBox(QStringLiteral("Labour"), page);
    auto *lf = new QFormLayout(labour);
    lf->addRow(QStringLiteral("Time"), edTime);
    lf->addRow(QStringLiteral("Rate && Markup"), withButton(labour, dbluRateMarkup, btnRateMarkup));

    auto *top = new QHBoxLayout;
    top->addWidget(navPart, 1);
    top->addWidget(btnEditHelp);
    auto *right = new QVBoxLayout;
    right->addWidget(material);
    right->addWidget(labour);
    right->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(part, 3);
    body->addLayout(right, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(body);
    layout->addStretch(1);

    // Both part pages open help topic 21.
    connect(btnEditHelp, &QPushButton::clicked, this, [this] { helpTopic(21); });
    // false targets the Edit page, whose values are written through m_links into qryPart.
    connect(btnSupplier, &QToolButton::clicked, this, [this] { SearchAddSupplier(false); });
    connect(btnRange, &QToolButton::clicked, this, [this] { SearchAddRange(false); });
    connect(btnMarkup, &QToolButton::clicked, this, [this] { SearchAddMaterialMarkup(false); });
    connect(btnRateMarkup, &QToolButton::clicked, this, [this] { SearchAddLabourMarkup(false); });
    // The filter reacts to focus entry (reloading sub ranges) and to right clicks (clearing) on
    // these two pickers.
    for (QWidget *w : std::initializer_list<QWidget *>{dbluRange, dbluSubRange})
        w->installEventFilter(this);
    return page;
}

QWidget *TfrmDatabase::buildNewPage()
{
    auto *page = new QWidget(pcParts);
    page->setObjectName(QStringLiteral("tsNew"));

    edNewCode = new QLineEdit(page);
    edNewCode->setObjectName(QStringLiteral("edNewCode"));
    // 35 and the 100 below match the lengths m_links applies to CATALOGUE and DESCRIPTION on the
    // Edit page.
    edNewCode->setMaxLength(35);
    edNewCode->setValidator(new UpperCaseValidator(edNewCode));
    edNewDescription = new QLineEdit(page);
    edNewDescription->setObjectName(QStringLiteral("edNewDescription"));
    edNewDescription->setMaxLength(100);
    dbluNewSupplier = lookup(page, "dbluNewSupplier");
    btnNewSupplier = searchAddButton(page, QStringLiteral("Search/Add Supplier"));
    dbluNewRange = lookup(page, "dbluNewRange", 20);
    btnNewRange = searchAddButton(page, QStringLiteral("Search/Add Range"));
    dbluNewSubRange = lookup(page, "dbluNewSubRange");
    cbNewMeasure = new QComboBox(page);
    cbNewMeasure->setObjectName(QStringLiteral("cbNewMeasure"));
    // Editable so a measure outside the list can be typed; NoInsert keeps the list itself
    // unchanged; 10 characters matches the TOM link.
    cbNewMeasure->setEditable(true);
    cbNewMeasure->setInsertPolicy(QComboBox::NoInsert);
    cbNewMeasure->addItems(MeasureList());
    cbNewMeasure->lineEdit()->setMaxLength(10);
    edNewCost = new TVexaCurrEdit(page);
    edNewCost->setObjectName(QStringLiteral("edNewCost"));
    edNewCost->setAllowNegative(false);
    edNewTime = new TVexaCurrEdit(page);
    edNewTime->setObjectName(QStringLiteral("edNewTime"));
    edNewTime->setAllowNegative(false);
    edNewFix = new QLineEdit(page);
    edNewFix->setObjectName(QStringLiteral("edNewFix"));
    edNewFix->setMaxLength(1);
    // Accepts either nothing or a single digit.
    edNewFix->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]?")), edNewFix));
    narrow(edNewFix);
    dbluNewMarkup = lookup(page, "dbluNewMarkup");
    btnNewMarkup = searchAddButton(page, QStringLiteral("Search/Add material markup types"));
    dbluNewRateMarkup = lookup(page, "dbluNewRateMarkup");
    btnNewRateMarkup = searchAddButton(page, QStringLiteral("Search/Add Labour rates and markup types"));
    cbNewItemType = new QComboBox(page);
    cbNewItemType->setObjectName(QStringLiteral("cbNewItemType"));
    for (const QString &t : kItemTypes)
        cbNewItemType->addItem(t);
    btnPost = new QPushButton(QStringLiteral("Post"), page);
    btnPost->setObjectName(QStringLiteral("btnPost"));
    cbResetValues = new QCheckBox(QStringLiteral("ReSet Values for New Record after Post"), page);
    cbResetValues->setChecked(true);
    btnNewVideo = new QToolButton(page);
    btnNewVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnNewVideo->setToolTip(QStringLiteral("Tutorial - Creating parts"));
    btnNewHelp = new QPushButton(QStringLiteral("Help"), page);

    auto *part = new QGroupBox(page);
    auto *pf = new QFormLayout(part);
    pf->addRow(QStringLiteral("Code"), edNewCode);
    pf->addRow(QStringLiteral("Description"), edNewDescription);
    pf->addRow(QStringLiteral("Supplier"), withButton(part, dbluNewSupplier, btnNewSupplier));
    pf->addRow(QStringLiteral("Range"), withButton(part, dbluNewRange, btnNewRange));
    pf->addRow(QStringLiteral("Sub Range"), dbluNewSubRange);
    pf->addRow(QStringLiteral("Measure"), cbNewMeasure);
    pf->addRow(QStringLiteral("Fix/Phase"), edNewFix);
    pf->addRow(QStringLiteral("Item Type"), cbNewItemType);
    auto *material = new QGroupBox(QStringLiteral("Material"), page);
    auto *mf = new QFormLayout(material);
    mf->addRow(QStringLiteral("Cost"), edNewCost);
    mf->addRow(QStringLiteral("Markup"), withButton(material, dbluNewMarkup, btnNewMarkup));
    auto *labour = new QGroupBox(QStringLiteral("Labour"), page);
    auto *lf = new QFormLayout(labour);
    lf->addRow(QStringLiteral("Time"), edNewTime);
    lf->addRow(QStringLiteral("Rate && Markup"), withButton(labour, dbluNewRateMarkup, btnNewRateMarkup));

    auto *right = new QVBoxLayout;
    right->addWidget(material);
    right->addWidget(labour);
    right->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addWidget(part, 3);
    body->addLayout(right, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnPost);
    bottom->addWidget(cbResetValues);
    bottom->addStretch(1);
    bottom->addWidget(btnNewVideo);
    bottom->addWidget(btnNewHelp);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(body);
    layout->addLayout(bottom);
    layout->addStretch(1);

    connect(btnPost, &QPushButton::clicked, this, [this] { btnPostClick(); });
    connect(btnNewHelp, &QPushButton::clicked, this, [this] { helpTopic(21); });
    connect(btnNewVideo, &QToolButton::clicked, this, [this] { video(FEstVideos.CreateItemPart); });
    connect(btnNewSupplier, &QToolButton::clicked, this, [this] { SearchAddSupplier(true); });
    connect(btnNewRange, &QToolButton::clicked, this, [this] { SearchAddRange(true); });
    connect(btnNewMarkup, &QToolButton::clicked, this, [this] { SearchAddMaterialMarkup(true); });
    connect(btnNewRateMarkup, &QToolButton::clicked, this, [this] { SearchAddLabourMarkup(true); });
    for (QWidget *w : std::initializer_list<QWidget *>{dbluNewRange, dbluNewSubRange})
        w->installEventFilter(this);
    return page;
}

// --- Creation and closing ---------------------------------------------------------------------

void TfrmDatabase::FormCreate()
{
    TDataModuleData &d = *FdmData;
    fmDbSearch->bind(d);
    // Throwing AbortOperation when the write fails keeps the search from going on and dropping the
    // unsaved edits with the old list.
    fmDbSearch->beforeSearch = [this] {
        if (!WritePartChanges())
            throw AbortOperation();
    };
    fmDbSearch->showHelp = [this](int topic) { helpTopic(topic); };
    fmDbSearch->showTutorial = [this] { video(FEstVideos.LocatingParts); };
    connect(fmDbSearch, &TfmDbSearch::partChosen, this, [this] { partChosen(false); });
    // Enter in Item Code passes true so the Edit page is asked for even when no part is current.
    connect(fmDbSearch, &TfmDbSearch::codeEntered, this, [this] { partChosen(true); });

    // The edit page's fields follow the current part.
    dbluSupplier->setSource(&d.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
    dbluRange->setSource(&d.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    dbluSubRange->setSource(&d.qryManSub, QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
    dbluMarkup->setSource(&d.qryDefaultMaterial, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluRateMarkup->setSource(&d.qryDefaultLabour, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluNewSupplier->setSource(&d.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
    dbluNewRange->setSource(&d.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    dbluNewSubRange->setSource(&d.qryManSub, QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
    dbluNewMarkup->setSource(&d.qryDefaultMaterial, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluNewRateMarkup->setSource(&d.qryDefaultLabour, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));

    // Each link ties a widget to a qryPart field; lengths 35, 100, 10 and 1 cap the text written
    // into the row.
    m_links = std::make_unique<DbFieldLinks>(d.qryPart);
    m_links->addLookup(dbluSupplier, QStringLiteral("PREFSUP"));
    // Choosing a range runs editRangeChosen to set MANDESC and clear a sub range of another group.
    m_links->addLookup(dbluRange, QStringLiteral("MANUFACTURER"), [this] { editRangeChosen(); });
    m_links->addLookup(dbluSubRange, QStringLiteral("RANGE"));
    m_links->addText(edCode, QStringLiteral("CATALOGUE"), 35, true);
    m_links->addText(edDescription, QStringLiteral("DESCRIPTION"), 100);
    m_links->addList(cbMeasure, QStringLiteral("TOM"), 10);
    m_links->addDecimal(edCost, QStringLiteral("NET2"));
    // The time field shows and parses FIT1 through the module's FIT text functions.
    m_links->addTime(
        edTime, QStringLiteral("FIT1"), [this](const QVariant &v) { return FdmData->qryAssDetailFITGetText(v); },
        [this](const QString &t) { return FdmData->qryAssDetailFITSetText(t); });
    m_links->addText(edFix, QStringLiteral("FIX"), 1);
    m_links->addDate(edUpdated, QStringLiteral("DATED"));
    m_links->addLookup(dbluMarkup, QStringLiteral("MATTYPE"));
    m_links->addLookup(dbluRateMarkup, QStringLiteral("LABTYPE"));
    m_links->addText(edItemType, QStringLiteral("ITEM_TYPE"), 1, true);
    // Flushing before any post puts what is still typed in a widget into the row, whoever triggers
    // the post.
    d.qryPart.beforePost = [this](Dataset &) { m_links->flush(); };

    navPart->setDataset(&d.qryPart);
    // pressed comes before clicked, so negative values are clamped before the navigator's own Post
    // runs on the click.
    connect(navPart->button(RecordNavigator::Post), &QAbstractButton::pressed, this,
            &TfrmDatabase::clampBeforeNavigatorPost);
    // Re-reading the list would drop edits not yet written.
    connect(navPart->button(RecordNavigator::Refresh), &QAbstractButton::pressed, this,
            [this] { WritePartChanges(); });
    connect(navPart, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) {
        afterNavigatorClick(int(which));
    });

    // Assembly lines edited in the grid are written as each is posted.
    FdmAssembly->qryAssDetail.afterPost = [this](Dataset &) { WriteAssemblyChanges(); };

    // Only reads the saved bounds here; showEvent applies them once the window is shown.
    ReadFormSize();
    FDecimalFitTimes = ReadDecimalFitTimes(m_folders.ProgramIni);
    edTime->setToolTip(FDecimalFitTimes
                           ? QStringLiteral("Default Fit Time Input value is currently displaying as decimal hours")
                           : QStringLiteral("Default Fit Time Input value is currently displaying as analogue mins"));
    edNewTime->setToolTip(FDecimalFitTimes
                              ? QStringLiteral("Default Fit Time Input value is currently displaying as decimal hours")
                              : QStringLiteral("Default Fit Input value is currently displaying as analogue mins"));

    SaveDialog.directory = m_folders.ExportDir;
    SaveDialog.filter = saveFilters().join(QStringLiteral(";;"));
    // Overwrite confirmation is turned off on the shared save dialog.
    SaveDialog.confirmOverwrite = false;

    // A failure to open the lookup lists is shown but does not stop creation; the links and the
    // search below still run.
    try {
        d.doSelect_ManGroup();
        for (Dataset *ds : {&d.qrySupplier, &d.qryDefaultMaterial, &d.qryDefaultLabour})
            if (!ds->isOpen())
                ds->open();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    // Fills the Edit page from the current part now that its lookup lists are open.
    m_links->load();
    // The browse grid opens on the search the panel holds (normally every part).
    fmDbSearch->Search();
}

void TfrmDatabase::ReadFormSize()
{
    const IniFile ini(m_folders.ProgramIni);
    const QString name = objectName();
    // 999 stands for a rectangle never saved: the window keeps its designed bounds.
    const int top = ini.readInteger(kFormSize, name + QStringLiteral("Top"), 999);
    if (top == 999) {
        FSavedRect = QRect();
        return;
    }
    int left = geometry().x();
    // A missing Left keeps the window's current x rather than a fixed default.
    if (ini.valueExists(kFormSize, name + QStringLiteral("Left")))
        left = ini.readInteger(kFormSize, name + QStringLiteral("Left"), left);
    // Right and Bottom fall back to 800 and 600 when only Top was saved.
    const int right = ini.readInteger(kFormSize, name + QStringLiteral("Right"), 800);
    const int bottom = ini.readInteger(kFormSize, name + QStringLiteral("Bottom"), 600);
    FSavedRect = QRect(left, top, right - left, bottom - top);
}

void TfrmDatabase::ApplyFormSize()
{
    // A null rectangle means no saved bounds, so the constructor's size stays.
    if (!FSavedRect.isNull())
        SetFormSizeAndPosition(this, FSavedRect);
}

void TfrmDatabase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_positioned) {
        // Once, as the window first comes up: a later activation must not move it back.
        m_positioned = true;
        ApplyFormSize();
        sizeKitGrids();
    }
}

void TfrmDatabase::FormClose()
{
    // Pending edits of the current main page are written before the bounds are saved.
    leaveMainPage(m_mainPage);
    SaveFormSizeAndPosition(this, m_folders.ProgramIni);
}

void TfrmDatabase::done(int result)
{
    // done can be reached more than once; the flag makes the writes and the bounds save happen
    // only once.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QDialog::done(result);
}

void TfrmDatabase::helpTopic(int topic)
{
    showReportHelp(this, showHelp, topic);
}

void TfrmDatabase::video(const QString &page)
{
    // With no shell hook set, the tutorial buttons do nothing.
    if (doShellExecute)
        doShellExecute(page);
}

// --- Pages ------------------------------------------------------------------------------------

void TfrmDatabase::placeSearchPanel(QWidget *page)
{
    QVBoxLayout *target = page == tsKits ? m_kitSearchLayout : m_browseLayout;
    // Already on the wanted page: re-adding would only shuffle the layout.
    if (fmDbSearch->parentWidget() == target->parentWidget())
        return;
    // Reparenting hides a widget, which is why show is called after it joins the new layout.
    fmDbSearch->setParent(target->parentWidget());
    target->addWidget(fmDbSearch);
    fmDbSearch->show();
}

void TfrmDatabase::leaveMainPage(int page)
{
    // Parts pages write cached part edits, the kits page writes assembly edits; the Reports page
    // has nothing to write.
    if (page == pgParts)
        WritePartChanges();
    else if (page == pgKits)
        WriteAssemblyChanges();
}

void TfrmDatabase::mainPageChanged(int index)
{
    // Set while this class changes a tab itself, so that change is not treated as the user leaving
    // a page.
    if (m_switching)
        return;
    // Runs with the old index still in m_mainPage, so the page being left is the one written.
    leaveMainPage(m_mainPage);
    m_mainPage = index;
    if (index == pgKits) {
        placeSearchPanel(tsKits);
        SearchAssemblies();
        sizeKitGrids();
    } else if (index == pgParts) {
        placeSearchPanel(tsBrowse);
        if (pcParts->currentIndex() == pgEdit) {
            if (hasCurrentPart()) {
                showEditPage();
            } else {
                // The list changed on the kits page and holds nothing to edit any more.
                const QScopedValueRollback guard(m_switching, true);
                // partsPageChanged is skipped under the guard, so m_partsPage is updated by hand
                // to stay in step with the tab.
                pcParts->setCurrentIndex(pgBrowse);
                m_partsPage = pgBrowse;
            }
        }
    }
}

bool TfrmDatabase::hasCurrentPart()
{
    Dataset &p = FdmData->qryPart;
    // An open, non-empty part list with a current row is needed before the Edit page may show.
    return p.isOpen() && !p.isEmpty() && p.recNo() >= 0;
}

void TfrmDatabase::partsPageChanged(int index)
{
    if (m_switching)
        return;
    // Refused: the tab goes back to the page it came from, with the guard stopping this method
    // from running again.
    if (index == pgEdit && !hasCurrentPart()) {
        prompts().information(QStringLiteral("No part selected for edit!"));
        const QScopedValueRollback guard(m_switching, true);
        pcParts->setCurrentIndex(m_partsPage);
        return;
    }
    // Leaving the Edit page writes its cached changes before another page takes over.
    if (m_partsPage == pgEdit)
        WritePartChanges();
    // Holds the Parts page being left.
    FLastPartsPage = m_partsPage;
    m_partsPage = index;
    if (index == pgEdit)
        showEditPage();
    else if (index == pgNew)
        SetNewPartValues();
}

void TfrmDatabase::OpenEditPart()
{
    if (pcMain->currentIndex() != pgParts)
        pcMain->setCurrentIndex(pgParts);
    // setCurrentIndex to the page already shown emits no change, so the Edit page is refreshed
    // directly.
    if (pcParts->currentIndex() == pgEdit)
        showEditPage();
    else
        pcParts->setCurrentIndex(pgEdit);
}

void TfrmDatabase::partChosen(bool fromCode)
{
    // On the kits page a chosen part goes into the current assembly instead of opening for edit.
    if (pcMain->currentIndex() == pgKits) {
        AddPartToAssembly();
        return;
    }
    // Enter in the code box asks for the edit page in any case (it says when there is no part).
    if (fromCode || hasCurrentPart())
        OpenEditPart();
}

void TfrmDatabase::showEditPage()
{
    // The sub range list must match the part's group before the links show its RANGE.
    reloadEditSubRanges();
    edTime->setFocus(Qt::OtherFocusReason);
}

// --- Edit Part --------------------------------------------------------------------------------

void TfrmDatabase::reloadEditSubRanges()
{
    TDataModuleData &d = *FdmData;
    if (!hasCurrentPart())
        return;
    const QVariant man = d.qryPart.value(QStringLiteral("MANUFACTURER"));
    // A part with no group has no sub ranges to list.
    if (man.isNull())
        return;
    try {
        d.doSelect_ManGroup();
        // Locating the part's group makes it the current row, from which doSelect_ManRange lists
        // that group's sub ranges.
        if (d.qryManWide.locate(QStringLiteral("CODE"), man))
            d.doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    // Reloads the widgets even after a failure above, so they show the row's values against
    // whatever list is open.
    m_links->load();
}

void TfrmDatabase::editRangeChosen()
{
    Dataset &p = FdmData->qryPart;
    const QVariant man = p.value(QStringLiteral("MANUFACTURER"));
    if (man.isNull()) {
        // With no group the part is shown as a special.
        m_links->setFieldValue(QStringLiteral("MANDESC"), kSpecialsShortDesc);
        return;
    }
    TDataModuleData &d = *FdmData;
    QString shortDesc = kSpecialsShortDesc;
    // A group not found in the list also falls back to the specials short description.
    if (d.qryManWide.locate(QStringLiteral("CODE"), man))
        shortDesc = d.qryManWide.asString(QStringLiteral("SHORTDESC"));
    m_links->setFieldValue(QStringLiteral("MANDESC"), shortDesc);
    // A sub-range belongs to its group: another group leaves the part without one.
    if (p.oldValue(QStringLiteral("MANUFACTURER")).toString() != man.toString())
        m_links->setFieldValue(QStringLiteral("RANGE"), QVariant(QMetaType(QMetaType::Int)));
    try {
        d.doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TfrmDatabase::clampBeforeNavigatorPost()
{
    Dataset &p = FdmData->qryPart;
    // Flushes first so a value still being typed is the one checked.
    m_links->flush();
    if (!isEditing(p))
        return;
    for (const char *f : {"NET2", "FIT1"}) {
        const QString field = QLatin1String(f);
        // Null values stay null; only a value below zero is set to zero.
        if (!p.isNull(field) && p.asDecimal(field) < Decimal())
            m_links->setFieldValue(field, Decimal().toVariant());
    }
}

void TfrmDatabase::afterNavigatorClick(int which)
{
    Dataset &p = FdmData->qryPart;
    // Any click leaves no row in Edit or Insert, so the write below can apply the cache.
    if (isEditing(p)) {
        clampBeforeNavigatorPost();
        p.post();
    }
    WritePartChanges();
    // A move to another part needs the sub range list of that part's group.
    if (which == RecordNavigator::Prior || which == RecordNavigator::Next)
        reloadEditSubRanges();
}

bool TfrmDatabase::WritePartChanges()
{
    Dataset &p = FdmData->qryPart;
    // A closed list has nothing to write and counts as success.
    if (!p.isOpen())
        return true;
    try {
        m_links->flush();
        if (isEditing(p))
            p.post();
        if (!p.hasCachedChanges())
            return true;
        // All or nothing: a refusal rolls every row back and leaves the changes cached.
        Db::writeStep([&p] {
            // A count above zero from applyUpdates is treated as failure, and its errors, joined
            // by carriage returns, become the message.
            if (p.applyUpdates(-1) > 0)
                throw DbError(p.lastApplyErrors().join(QStringLiteral("\r")));
        });
        // Committing only after a successful apply clears the cache of rows just written.
        p.commitUpdates();
        return true;
    } catch (const AppError &e) {
        prompts().error(e.message());
        // false tells callers such as beforeSearch to stop what they were doing.
        return false;
    }
}

void TfrmDatabase::subRangeEntered(DbLookupCombo *range)
{
    // A sub range can only be picked once its range has a value.
    if (range->currentIndex() < 0) {
        prompts().information(QStringLiteral("Select Manufacturer Group First"));
        // Deferred to the event loop because this runs inside a FocusIn event; moving focus at
        // once would interrupt the focus change still under way.
        QTimer::singleShot(0, range, [range] { range->setFocus(Qt::OtherFocusReason); });
        return;
    }
    TDataModuleData &d = *FdmData;
    try {
        d.doSelect_ManGroup();
        if (d.qryManWide.locate(QStringLiteral("CODE"), range->keyValue()))
            d.doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    // Only the Edit page's pickers are bound to qryPart; the New page's combos keep their own
    // values.
    if (range == dbluRange)
        m_links->load();
}

// --- New Part ---------------------------------------------------------------------------------

void TfrmDatabase::SetNewPartValues()
{
    edNewCode->clear();
    edNewDescription->clear();
    edNewCost->setValue(Decimal());
    edNewTime->setValue(Decimal());
    // Defaults for a new part: Fix 1, measure Each, the specials group with no sub range, and key
    // 1 for supplier and both markups.
    edNewFix->setText(QStringLiteral("1"));
    cbNewMeasure->setCurrentText(QStringLiteral("Each"));
    dbluNewRange->setKeyValue(kSpecialsGroup);
    dbluNewSubRange->clearValue();
    dbluNewSupplier->setKeyValue(1);
    cbNewItemType->setCurrentIndex(0);
    dbluNewMarkup->setKeyValue(1);
    dbluNewRateMarkup->setKeyValue(1);
}

QVariant TfrmDatabase::newPageKey(DbLookupCombo *combo) const
{
    // A combo with nothing selected gives a null key rather than its last value.
    return combo->currentIndex() >= 0 ? combo->keyValue() : QVariant();
}

bool TfrmDatabase::btnPostClick()
{
    // Caught before the post so the database is not asked for a part without a code.
    if (edNewCode->text().isEmpty()) {
        prompts().error(QStringLiteral("Catalogue Code required"));
        return false;
    }
    TNewPartValues v;
    v.Code = edNewCode->text();
    v.Description = edNewDescription->text();
    v.Manufacturer = newPageKey(dbluNewRange);
    v.Range = newPageKey(dbluNewSubRange);
    // The fields take no negatives, but a "-" typed over the whole text gets through them.
    const Decimal cost = std::max(edNewCost->Value(), Decimal());
    const Decimal time = std::max(edNewTime->Value(), Decimal());
    v.Cost = cost;
    // Minutes input passes through MinutesToHours; decimal-hours input is stored as typed.
    v.FitHours = FDecimalFitTimes ? time : MinutesToHours(time);
    v.Measure = cbNewMeasure->currentText();
    v.Fix = edNewFix->text();
    v.MatType = newPageKey(dbluNewMarkup);
    v.LabType = newPageKey(dbluNewRateMarkup);
    v.Supplier = newPageKey(dbluNewSupplier);
    v.ItemType = cbNewItemType->currentIndex() == 1   ? QStringLiteral("S")
                 : cbNewItemType->currentIndex() == 2 ? QStringLiteral("I")
                                                      : QString();
    try {
        PostNewPart(*FdmData, v);
    } catch (const AppError &e) {
        prompts().error(e.message());
        return false;
    }
    // With reset off, the values stay for a run of similar parts; focus returns to the code either
    // way.
    if (cbResetValues->isChecked())
        SetNewPartValues();
    edNewCode->setFocus(Qt::OtherFocusReason);
    return true;
}

// --- Search-and-add buttons -------------------------------------------------------------------

void TfrmDatabase::SearchAddSupplier(bool newPage)
{
    const int id = CataloguePickers::pickSupplier(this);
    // Zero or below means the picker chose nothing.
    if (id <= 0)
        return;
    try {
        // The dialog may have added the supplier just chosen.
        FdmData->qrySupplier.refresh();
    } catch (const AppError &e) {
        prompts().error(e.message());
        return;
    }
    if (newPage)
        dbluNewSupplier->setKeyValue(id);
    else
        m_links->setFieldValue(QStringLiteral("PREFSUP"), id);
}

void TfrmDatabase::SearchAddRange(bool newPage)
{
    const CataloguePickers::TRangeChoice choice = CataloguePickers::pickRange(this);
    if (choice.ID <= 0)
        return;
    TDataModuleData &d = *FdmData;
    QString shortDesc = kSpecialsShortDesc;
    try {
        d.doSelect_ManGroup();
        // Refreshed because the picker may have added the range just chosen.
        d.qryManWide.refresh();
        if (d.qryManWide.locate(QStringLiteral("CODE"), choice.ID))
            shortDesc = d.qryManWide.asString(QStringLiteral("SHORTDESC"));
        d.doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
        return;
    }
    // A sub range id of zero or below becomes a null integer, clearing any earlier sub range.
    const QVariant sub = choice.SubId > 0 ? QVariant(choice.SubId) : QVariant(QMetaType(QMetaType::Int));
    if (newPage) {
        dbluNewRange->setKeyValue(choice.ID);
        dbluNewSubRange->setKeyValue(sub);
    } else if (m_links->setFieldValue(QStringLiteral("MANUFACTURER"), choice.ID)) {
        m_links->setFieldValue(QStringLiteral("MANDESC"), shortDesc);
        m_links->setFieldValue(QStringLiteral("RANGE"), sub);
    }
}

void TfrmDatabase::SearchAddMaterialMarkup(bool newPage)
{
    const CataloguePickers::TGroupChoice choice = CataloguePickers::pickMaterialMarkup(this);
    if (choice.ID <= 0)
        return;
    try {
        // Refreshed so a markup type added in the picker appears in the lists.
        FdmData->qryDefaultMaterial.refresh();
    } catch (const AppError &e) {
        prompts().error(e.message());
        return;
    }
    if (newPage)
        dbluNewMarkup->setKeyValue(choice.ID);
    else
        m_links->setFieldValue(QStringLiteral("MATTYPE"), choice.ID);
}

void TfrmDatabase::SearchAddLabourMarkup(bool newPage)
{
    const CataloguePickers::TGroupChoice choice = CataloguePickers::pickLabourMarkup(this);
    if (choice.ID <= 0)
        return;
    try {
        // Refreshed so a labour rate added in the picker appears in the lists.
        FdmData->qryDefaultLabour.refresh();
    } catch (const AppError &e) {
        prompts().error(e.message());
        return;
    }
    if (newPage)
        dbluNewRateMarkup->setKeyValue(choice.ID);
    else
        m_links->setFieldValue(QStringLiteral("LABTYPE"), choice.ID);
}

// --- Keys and events --------------------------------------------------------------------------

bool TfrmDatabase::handleKey(QKeyEvent *key)
{
    // Other modifiers, such as keypad, are masked off, and the comparisons below need an exact
    // match: Ctrl+Shift+B is not Ctrl+B.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int k = key->key();
    const auto toParts = [this](int sub) {
        pcMain->setCurrentIndex(pgParts);
        if (sub >= 0)
            pcParts->setCurrentIndex(sub);
    };
    if (mods == Qt::ControlModifier) {
        switch (k) {
        case Qt::Key_B:
            toParts(pgBrowse);
            return true;
        case Qt::Key_E:
            toParts(pgEdit);
            return true;
        case Qt::Key_K:
            pcMain->setCurrentIndex(pgKits);
            return true;
        case Qt::Key_N:
            toParts(pgNew);
            return true;
        case Qt::Key_P:
            // -1 switches to Parts without changing its page.
            toParts(-1);
            return true;
        case Qt::Key_R:
            pcMain->setCurrentIndex(pgReports);
            return true;
        default:
            return false;
        }
    }
    const int page = pcMain->currentIndex();
    if (mods == Qt::NoModifier) {
        if (page == pgParts && k == Qt::Key_F2) {
            if (pcParts->currentIndex() == pgBrowse)
                fmDbSearch->grdParts->setFocus(Qt::ShortcutFocusReason);
            else if (pcParts->currentIndex() == pgEdit)
                for (auto b : {RecordNavigator::Prior, RecordNavigator::Next, RecordNavigator::Edit})
                    if (navPart->button(b)->isEnabled()) {
                        navPart->button(b)->setFocus(Qt::ShortcutFocusReason);
                        break;
                    }
            // On the New page F2 is left to the control that has focus.
            return pcParts->currentIndex() != pgNew;
        }
        if (page == pgKits && (k == Qt::Key_F2 || k == Qt::Key_F3 || k == Qt::Key_F4)) {
            // On the kits page F2 goes to the parts list, F3 to the assembly lines and F4 to the
            // assemblies list.
            QWidget *target = k == Qt::Key_F2 ? static_cast<QWidget *>(fmDbSearch->grdParts)
                              : k == Qt::Key_F3 ? static_cast<QWidget *>(grdAssDetail)
                                                : static_cast<QWidget *>(grdAssemblies);
            target->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if (page == pgReports && k == Qt::Key_F2) {
            tvReports->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return false;
    }
    if (mods == Qt::AltModifier) {
        if (page == pgParts && pcParts->currentIndex() == pgNew && k == Qt::Key_P) {
            btnPostClick();
            return true;
        }
        if (page == pgKits) {
            switch (k) {
            case Qt::Key_H:
                btnAssHelp->click();
                return true;
            case Qt::Key_R:
                SearchAssemblies();
                return true;
            case Qt::Key_Y:
                btnAssCopyClick();
                return true;
            default:
                // Other Alt keys on the kits page are passed on.
                return false;
            }
        }
        if (page == pgReports && k == Qt::Key_R) {
            btnReportClick();
            return true;
        }
    }
    return false;
}

bool TfrmDatabase::KeyPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Only keys for widgets of this window, while it is shown, are offered; a false result
        // from handleKey lets the key reach its control.
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->window() == m_form && m_form->isVisible())
            return m_form->handleKey(static_cast<QKeyEvent *>(event));
    }
    return false;
}

bool TfrmDatabase::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == pcMain)
            sizeKitGrids();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus returning from a drop-down list or from another window is not a real entry, so it
        // does not reload or clear.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        if (watched == dbluSubRange)
            subRangeEntered(dbluRange);
        else if (watched == dbluNewSubRange)
            subRangeEntered(dbluNewRange);
        else if (watched == dbluNewRange)
            dbluNewSubRange->clearValue();
        break;
    }
    case QEvent::FocusOut:
        if (watched == grdAssemblies) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // Popup and window switches are not a real exit from the assemblies grid.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                leaveAssemblyGrid();
        }
        break;
    case QEvent::ContextMenu:
        // A right click clears the pick list (and a range its sub range).
        if (watched == dbluRange) {
            // On the Edit page the sub range and description are cleared only when the row accepts
            // the empty range.
            if (m_links->setFieldValue(QStringLiteral("MANUFACTURER"), QVariant(QMetaType(QMetaType::Int)))) {
                m_links->setFieldValue(QStringLiteral("RANGE"), QVariant(QMetaType(QMetaType::Int)));
                m_links->setFieldValue(QStringLiteral("MANDESC"), kSpecialsShortDesc);
            }
            // Returning true uses up the right click, so no context menu appears.
            return true;
        }
        if (watched == dbluSubRange) {
            m_links->setFieldValue(QStringLiteral("RANGE"), QVariant(QMetaType(QMetaType::Int)));
            return true;
        }
        if (watched == dbluNewRange) {
            dbluNewSubRange->clearValue();
            dbluNewRange->clearValue();
            return true;
        }
        if (watched == dbluNewSubRange) {
            dbluNewSubRange->clearValue();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
