/*
 * Creates a new part row in PART from a dialog and hands it to the catalogue picker. The
 * constructor builds the widgets, and FormCreate then opens the group, sub-range, supplier and
 * markup lists behind the lookup combos. While the user edits, focus changes refresh those lists.
 * Insert checks that the code is present and not already used in the target group. It then calls
 * insertPart to write the row and takeOver to find the row again through a part search and pass
 * its cost, hours and measure to the picker. done rolls back any transaction still open, however
 * the window closes.
 */
#include "TfrmItemsNew.h"

#include "CatalogueItemPicker.h"
#include "CataloguePickers.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "FitTimes.h"
#include "Prompts.h"
#include "TDataModuleData.h"
#include "TDataModuleDefaults.h"
#include "VexaCurrEdit.h"
#include "WindowCommon.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Unit-of-measure choices; the selected text is stored as TOM and passed to the picker, and index
// 0 ("Each") is preselected in buildWindow.
const QStringList TfrmItemsNew::kMeasures = {
    QStringLiteral("Each"), QStringLiteral("Metre"), QStringLiteral("Yard"), QStringLiteral("Feet"), QStringLiteral("Length"),
    QStringLiteral("Sq"),   QStringLiteral("Cu"),    QStringLiteral("Pack"), QStringLiteral("Reel")};

namespace
{

// Tooltip shared by the material and labour markup combos.
const QString kTypeHint =
    QStringLiteral("Type is based on Current Database Type, not any individual estimate type  - if this is different");

// Builds an auto-raised icon-only tool button; the hint becomes both the tooltip and the
// accessible name, so the button still has a readable name without text.
QToolButton *searchButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(b->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    return b;
}

// True only when the combo has a current row and a non-null valid key; every caller uses it to
// choose between the user's pick and a fixed default (sub-range 0, supplier 1, markup 1, group
// kSpecials).
bool isKeyed(const DbLookupCombo *c)
{
    return c->currentIndex() >= 0 && c->keyValue().isValid() && !c->keyValue().isNull();
}

} // namespace

// FormCreate must follow buildWindow because it binds data sources to the combos created there; it
// runs guarded so a failure while opening lists does not escape the constructor.
TfrmItemsNew::TfrmItemsNew(TDataModuleData &data, CatalogueItemPicker &picker, QWidget *parent)
    : QDialog(parent), FData(data), FPicker(picker), FdmDefaults(std::make_unique<TDataModuleDefaults>())
{
    setObjectName(QStringLiteral("frmItemsNew"));
    setWindowTitle(QStringLiteral("New Database Part"));
    buildWindow();
    WindowCommon::guarded([this] { FormCreate(); });
}

// Runs before the member FdmDefaults is destroyed, so the queries can still be closed here.
TfrmItemsNew::~TfrmItemsNew()
{
    // The pick lists go before the lists they show.
    delete dbluMarkup;
    delete dbluLabourMarkup;
    // Nulled so that nothing run later during teardown reaches the deleted combos.
    dbluMarkup = dbluLabourMarkup = nullptr;
    FdmDefaults->qryDefaultMaterial.close();
    FdmDefaults->qryDefaultLabour.close();
}

void TfrmItemsNew::buildWindow()
{
    // Code is limited to 35 characters; the event filter refreshes nothing for it, but installing
    // it keeps all watched fields on one path.
    edCode = new QLineEdit(this);
    edCode->setObjectName(QStringLiteral("edCode"));
    edCode->setToolTip(QStringLiteral("Unique code to identify item"));
    edCode->setMaxLength(35);
    edCode->installEventFilter(this);
    // Codes are typed in upper case.
    connect(edCode, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Only rewrites when upper-casing changes something, and restores the cursor so that
        // typing in the middle of the text does not jump to the end; setText does not emit
        // textEdited, so this does not recurse.
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edCode->cursorPosition();
        edCode->setText(upper);
        edCode->setCursorPosition(cursor);
    });
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setToolTip(QStringLiteral("Descriptive text for item"));
    edDescription->setMaxLength(100);
    edDescription->setMinimumWidth(360);

    dbluRange = new DbLookupCombo(this);
    dbluRange->setObjectName(QStringLiteral("dbluRange"));
    dbluRange->setToolTip(QStringLiteral("Only use a range that Tavrino do not maintain. i,e Specials or one that has "
                                         "been ceated by a user"));
    dbluRange->setMaxVisibleItems(30);
    dbluRange->installEventFilter(this);
    dbluSubRange = new DbLookupCombo(this);
    dbluSubRange->setObjectName(QStringLiteral("dbluSubRange"));
    dbluSubRange->installEventFilter(this);
    dbluSupplier = new DbLookupCombo(this);
    dbluSupplier->setObjectName(QStringLiteral("dbluSupplier"));
    dbluSupplier->installEventFilter(this);
    btnSearchRange = searchButton(this, "btnSearchRange", QStringLiteral("Search/Add Range"));
    btnSearchSupplier = searchButton(this, "btnSearchSupplier", QStringLiteral("Search/Add Supplier"));

    cbMeasure = new QComboBox(this);
    cbMeasure->setObjectName(QStringLiteral("cbMeasure"));
    cbMeasure->addItems(kMeasures);
    cbMeasure->setCurrentIndex(0);
    cbFix = new QComboBox(this);
    cbFix->setObjectName(QStringLiteral("cbFix"));
    cbFix->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    cbFix->setCurrentIndex(0);

    auto *material = new QGroupBox(QStringLiteral("Material"), this);
    // The cost edit accepts negatives, but insertPart stores any value not above zero as zero,
    // e.g. -5.00 becomes 0.
    edCost = new TVexaCurrEdit(material);
    edCost->setObjectName(QStringLiteral("edCost"));
    edCost->setAllowNegative(true);
    edCost->setToolTip(QStringLiteral("Item cost"));
    edCost->setValue(Decimal());
    edCost->setFixedWidth(110);
    dbluMarkup = new DbLookupCombo(material);
    dbluMarkup->setObjectName(QStringLiteral("dbluMarkup"));
    dbluMarkup->setToolTip(kTypeHint);
    btnSearchMaterialMarkup =
        searchButton(material, "btnSearchMaterialMarkup", QStringLiteral("Search/Add material markup types"));
    auto *matGrid = new QGridLayout(material);
    matGrid->addWidget(new QLabel(QStringLiteral("Cost"), material), 0, 0);
    matGrid->addWidget(edCost, 0, 1, Qt::AlignLeft);
    matGrid->addWidget(new QLabel(QStringLiteral("Markup"), material), 1, 0);
    matGrid->addWidget(dbluMarkup, 1, 1);
    matGrid->addWidget(btnSearchMaterialMarkup, 1, 2);
    matGrid->setColumnStretch(1, 1);

    auto *labour = new QGroupBox(QStringLiteral("Labour"), this);
    // Its tooltip is set in FormCreate, once FData says whether fit times are shown as decimal
    // hours or minutes.
    edTime = new TVexaCurrEdit(labour);
    edTime->setObjectName(QStringLiteral("edTime"));
    edTime->setAllowNegative(true);
    edTime->setValue(Decimal());
    edTime->setFixedWidth(110);
    dbluLabourMarkup = new DbLookupCombo(labour);
    dbluLabourMarkup->setObjectName(QStringLiteral("dbluLabourMarkup"));
    dbluLabourMarkup->setToolTip(kTypeHint);
    btnSearchLabourMarkup =
        searchButton(labour, "btnSearchLabourMarkup", QStringLiteral("Search/Add Labour rates and markup types"));
    auto *labGrid = new QGridLayout(labour);
    labGrid->addWidget(new QLabel(QStringLiteral("Time"), labour), 0, 0);
    labGrid->addWidget(edTime, 0, 1, Qt::AlignLeft);
    auto *rateLabel = new QLabel(QStringLiteral("Rate && Markup"), labour);
    rateLabel->setBuddy(dbluLabourMarkup);
    labGrid->addWidget(rateLabel, 1, 0);
    labGrid->addWidget(dbluLabourMarkup, 1, 1);
    labGrid->addWidget(btnSearchLabourMarkup, 1, 2);
    labGrid->setColumnStretch(1, 1);

    auto *type = new QGroupBox(QStringLiteral("Item Type"), this);
    rbMaterialAndLabour = new QRadioButton(QStringLiteral("Material And Labour Item"), type);
    rbMaterialAndLabour->setObjectName(QStringLiteral("rbMaterialAndLabour"));
    rbMaterialAndLabour->setChecked(true);
    rbMaterialOnly = new QRadioButton(QStringLiteral("Material Only Item"), type);
    rbMaterialOnly->setObjectName(QStringLiteral("rbMaterialOnly"));
    rbLabourOnly = new QRadioButton(QStringLiteral("Labour Only Item"), type);
    rbLabourOnly->setObjectName(QStringLiteral("rbLabourOnly"));
    auto *typeLayout = new QHBoxLayout(type);
    typeLayout->addWidget(rbMaterialAndLabour);
    typeLayout->addWidget(rbMaterialOnly);
    typeLayout->addWidget(rbLabourOnly);
    typeLayout->addStretch(1);

    // Fields span columns 1 to 3, and column 1 takes the spare width so the search buttons stay at
    // the right edge.
    auto *grid = new QGridLayout;
    int row = 0;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("Code"), edCode), row, 0);
    grid->addWidget(edCode, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Description"), edDescription), row, 0);
    grid->addWidget(edDescription, row++, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Range"), dbluRange), row, 0);
    grid->addWidget(dbluRange, row, 1, 1, 2);
    grid->addWidget(btnSearchRange, row++, 3);
    grid->addWidget(label(QStringLiteral("Sub Range"), dbluSubRange), row, 0);
    grid->addWidget(dbluSubRange, row++, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("Supplier"), dbluSupplier), row, 0);
    grid->addWidget(dbluSupplier, row, 1, 1, 2);
    grid->addWidget(btnSearchSupplier, row++, 3);
    auto *measureRow = new QHBoxLayout;
    measureRow->addWidget(cbMeasure);
    measureRow->addSpacing(16);
    measureRow->addWidget(label(QStringLiteral("Fix/Phase"), cbFix));
    measureRow->addWidget(cbFix);
    measureRow->addStretch(1);
    grid->addWidget(label(QStringLiteral("Measure"), cbMeasure), row, 0);
    grid->addLayout(measureRow, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    auto *money = new QHBoxLayout;
    money->addWidget(material, 1);
    money->addWidget(labour, 1);

    btnVideo = WindowCommon::videoButton(this, QStringLiteral("Tutorial - Creating parts"), &TQvxVideos::CreateItemPart);
    btnHelp = WindowCommon::helpButton(this, QStringLiteral("817"));
    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    // Enter triggers Insert; Cancel is kept from becoming default when it gets focus.
    btnInsert->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnVideo);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(money);
    layout->addWidget(type);
    layout->addLayout(buttons);

    using WindowCommon::guarded;
    // Each command runs inside WindowCommon::guarded, so an error from a click is handled there
    // rather than escaping the slot.
    connect(btnInsert, &QPushButton::clicked, this, [this] { guarded([this] { Insert(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSearchRange, &QToolButton::clicked, this, [this] { guarded([this] { SearchAddRange(); }); });
    connect(btnSearchSupplier, &QToolButton::clicked, this, [this] { guarded([this] { SearchAddSupplier(); }); });
    connect(btnSearchMaterialMarkup, &QToolButton::clicked, this,
            [this] { guarded([this] { SearchAddMaterialMarkup(); }); });
    connect(btnSearchLabourMarkup, &QToolButton::clicked, this,
            [this] { guarded([this] { SearchAddLabourMarkup(); }); });
    // A new group: its sub-ranges, none chosen yet.
    connect(dbluRange, &QComboBox::activated, this, [this] {
        // positionRange reselects the sub-range list for the new group before the old sub-range
        // value is cleared.
        guarded([this] {
            positionRange();
            dbluSubRange->clearValue();
        });
    });
    // Leaving Code for another field of this window checks it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Cancel is excluded so the user can leave without the prompt; a null target (focus left
        // the application) or a widget outside this window is ignored too.
        if (old == edCode && now && now != btnCancel && isAncestorOf(now))
            edCodeExit();
    });
}

void TfrmItemsNew::FormCreate()
{
    // The sub-range list is only selected when it is not already open, since doSelect_ManGroup may
    // leave it as it was.
    FData.doSelect_ManGroup();
    if (!FData.qryManSub.isOpen())
        FData.doSelect_ManRange();
    FData.qrySupplier.close();
    // Reopened so that suppliers added since the last open appear.
    FData.qrySupplier.open();
    FdmDefaults->OpenDefaultMaterial();
    FdmDefaults->OpenDefaultLabour();

    dbluRange->setSource(&FData.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    dbluSubRange->setSource(&FData.qryManSub, QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
    dbluSupplier->setSource(&FData.qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
    dbluSupplier->clearValue();
    dbluMarkup->setSource(&FdmDefaults->qryDefaultMaterial, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    // Both markup combos start on key 1, the same key insertPart falls back to when nothing is
    // keyed.
    dbluMarkup->setKeyValue(1);
    dbluLabourMarkup->setSource(&FdmDefaults->qryDefaultLabour, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    dbluLabourMarkup->setKeyValue(1);
    // The window opens with the kSpecials group chosen.
    setRange(kSpecials);

    edTime->setToolTip(FData.FDecimalFitTimes ? kHoursHint : kMinutesHint);
    edCode->setFocus();
}

// Refreshes the group list, and then reselects the sub-ranges when the chosen group's row is found
// or when the sub-range list is closed; with no group keyed it stops after the refresh, and if the
// group is not found while the sub-range list is open, that list stays as it was.
void TfrmItemsNew::positionRange()
{
    FData.doSelect_ManGroup();
    if (!isKeyed(dbluRange))
        return;
    // The sub-range list follows the group list's current row.
    if (FData.qryManWide.locate(QStringLiteral("CODE"), dbluRange->keyValue()) || !FData.qryManSub.isOpen())
        FData.doSelect_ManRange();
}

// The order matters: the sub-range key is set only after positionRange has loaded that group's
// sub-ranges, otherwise it would be matched against the previous group's list.
void TfrmItemsNew::setRange(const QVariant &code, const QVariant &subCode)
{
    dbluRange->setKeyValue(code);
    positionRange();
    dbluSubRange->setKeyValue(subCode);
}

void TfrmItemsNew::reopenSuppliers()
{
    // The key is saved across the reopen so the current choice survives the refresh.
    const QVariant kept = dbluSupplier->keyValue();
    FData.qrySupplier.close();
    FData.qrySupplier.open();
    dbluSupplier->setKeyValue(kept);
}

bool TfrmItemsNew::eventFilter(QObject *watched, QEvent *event)
{
    // On focus-in the list behind the combo is refreshed: groups every time, sub-ranges only when
    // their list is closed, suppliers by a full reopen that keeps the choice.
    if (event->type() == QEvent::FocusIn) {
        WindowCommon::guarded([this, watched] {
            if (watched == dbluRange)
                FData.doSelect_ManGroup();
            else if (watched == dbluSubRange && !FData.qryManSub.isOpen())
                positionRange();
            else if (watched == dbluSupplier)
                reopenSuppliers();
        });
    }
    // The event is always passed on, so focus itself is never blocked here.
    return QDialog::eventFilter(watched, event);
}

void TfrmItemsNew::edCodeExit()
{
    // FCodeMessage stops a second prompt from being raised while the first is still showing.
    if (!edCode->text().isEmpty() || FCodeMessage)
        return;
    FCodeMessage = true;
    prompts().information(QStringLiteral("Catalogue Code Required"));
    FCodeMessage = false;
    // Focus goes back to Code, so the field cannot be left empty by tabbing away.
    edCode->setFocus();
}

// Keys are read after the picker returns but before qryManWide is closed, because closing it loses
// the combo's current row; a picked ID above 0 replaces them, and a SubId of 0 or less leaves the
// sub-range null.
void TfrmItemsNew::SearchAddRange()
{
    const CataloguePickers::TRangeChoice choice = CataloguePickers::pickRange(this);
    const QVariant keptRange = dbluRange->keyValue();
    const QVariant keptSub = dbluSubRange->keyValue();
    // The window may have added or renamed groups and sub-ranges.
    FData.qryManWide.close();
    FData.doSelect_ManGroup();
    if (choice.ID > 0)
        setRange(choice.ID, choice.SubId > 0 ? QVariant(choice.SubId) : QVariant());
    else
        setRange(keptRange, keptSub);
}

void TfrmItemsNew::SearchAddSupplier()
{
    // A result above 0 is a picked supplier; otherwise the previous choice, restored by
    // reopenSuppliers, stands.
    const int supplier = CataloguePickers::pickSupplier(this);
    reopenSuppliers();
    if (supplier > 0)
        dbluSupplier->setKeyValue(supplier);
}

void TfrmItemsNew::SearchAddMaterialMarkup()
{
    // For maintenance only: the choice made there is not taken over, new groups are listed.
    CataloguePickers::pickMaterialMarkup(this);
    // The current markup key is restored after the list is reopened.
    const QVariant kept = dbluMarkup->keyValue();
    FdmDefaults->OpenDefaultMaterial();
    dbluMarkup->setKeyValue(kept);
}

void TfrmItemsNew::SearchAddLabourMarkup()
{
    CataloguePickers::pickLabourMarkup(this);
    // As for material markup: only the list is refreshed, and the current key is kept.
    const QVariant kept = dbluLabourMarkup->keyValue();
    FdmDefaults->OpenDefaultLabour();
    dbluLabourMarkup->setKeyValue(kept);
}

// Maps the radio choice to the ITEM_TYPE code: material-only gives "S", labour-only gives "I", and
// the default material-and-labour gives "N".
QString TfrmItemsNew::itemType() const
{
    if (rbMaterialOnly->isChecked())
        return QStringLiteral("S");
    if (rbLabourOnly->isChecked())
        return QStringLiteral("I");
    return QStringLiteral("N");
}

// Validates, writes, then takes the part over. Example: code "ABC" with no group chosen checks
// PART for "ABC" under kSpecials; any row found refuses the code and returns focus to Code.
void TfrmItemsNew::Insert()
{
    const QString code = edCode->text();
    if (code.isEmpty()) {
        prompts().information(
            QStringLiteral("A Catalogue Code is Required if you wish to Save this item to the Parts Database"));
        edCode->setFocus();
        return;
    }
    // The group the part goes to: the chosen one, or "Specials". A code is checked against that
    // group even when none was chosen, so "Specials" never gets the same code twice.
    const int manufacturer = isKeyed(dbluRange) ? dbluRange->keyValue().toInt() : kSpecials;
    if (Db::scalar(QStringLiteral("SELECT FIRST 1 1 FROM PART WHERE CATALOGUE = :CATALOGUE AND MANUFACTURER = :MAN"),
                   {{QStringLiteral("CATALOGUE"), code}, {QStringLiteral("MAN"), manufacturer}})
            .isValid()) {
        prompts().information(QStringLiteral("Unable to use Duplicate Catalogue Code. Enter a new Code"));
        edCode->setFocus();
        return;
    }
    FCode = code;
    // An empty description falls back to the code, so "ABC" with no description is stored as
    // "ABC"/"ABC".
    FDescription = edDescription->text().isEmpty() ? code : edDescription->text();
    FManufacturer = manufacturer;
    if (!insertPart())
        return; // nothing stored: the window stays for another try
    // A failure while taking the part over rolls back and is reported, but the window still closes
    // with accept below.
    try {
        takeOver();
    } catch (const AppError &e) {
        Db::rollback();
        prompts().error(e.message());
    }
    accept();
}

// Writes one PART row inside Db::writeStep and returns false after reporting the error when the
// write throws AppError.
bool TfrmItemsNew::insertPart()
{
    // A default-constructed Decimal is used as zero for the clamps and for the fallback below.
    const Decimal zero;
    Decimal cost = edCost->Value();
    if (!(cost > zero))
        cost = zero;
    Decimal time = edTime->Value();
    if (!(time > zero))
        time = zero;
    // Stored in decimal hours whichever way the take-off shows times.
    const Decimal hours = FitTimeSetText(time.toString(), FData.FDecimalFitTimes).value_or(zero);
    // Unkeyed combos fall back to sub-range 0, supplier 1 and markup types 1.
    const QVariant subRange = isKeyed(dbluSubRange) ? dbluSubRange->keyValue() : QVariant(0);
    const QVariant supplier = isKeyed(dbluSupplier) ? dbluSupplier->keyValue() : QVariant(1);
    const QVariant matType = isKeyed(dbluMarkup) ? dbluMarkup->keyValue() : QVariant(1);
    const QVariant labType = isKeyed(dbluLabourMarkup) ? dbluLabourMarkup->keyValue() : QVariant(1);
    const bool chosen = isKeyed(dbluRange);
    try {
        Db::writeStep([&] {
            // MANDESC is the chosen group's SHORTDESC, or "Specials" when no group was chosen;
            // this matches the kSpecials group used by Insert.
            QString manDesc = QStringLiteral("Specials");
            if (chosen)
                manDesc = Db::scalar(QStringLiteral("SELECT SHORTDESC FROM MAN WHERE CODE = :CODE"),
                                     {{QStringLiteral("CODE"), FManufacturer}})
                              .toString();
            // The unique number is "SP" followed by the next number from Check_Next_UN, e.g. 42
            // gives "SP42".
            const QString un = QStringLiteral("SP%1").arg(FData.Check_Next_UN());
            Db::exec(QStringLiteral("INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, MANUFACTURER, MANDESC, RANGE, "
                                    "COMMODITY, NET2, FIT1, FIX, MATTYPE, LABTYPE, TOM, PKQTY, PREFSUP, DATED, "
                                    "MAINTAINED, ITEM_TYPE) VALUES (:UN, :CATALOGUE, :DESCRIPTION, :MANUFACTURER, "
                                    ":MANDESC, :RANGE, :COMMODITY, :NET2, :FIT1, :FIX, :MATTYPE, :LABTYPE, :TOM, "
                                    ":PKQTY, :PREFSUP, :DATED, :MAINTAINED, :ITEM_TYPE)"),
                     {{QStringLiteral("UN"), un},
                      {QStringLiteral("CATALOGUE"), FCode},
                      {QStringLiteral("DESCRIPTION"), FDescription},
                      {QStringLiteral("MANUFACTURER"), FManufacturer},
                      {QStringLiteral("MANDESC"), manDesc},
                      {QStringLiteral("RANGE"), subRange},
                      {QStringLiteral("COMMODITY"), QStringLiteral("0")},
                      {QStringLiteral("NET2"), Db::decimalParam(cost.toString())},
                      {QStringLiteral("FIT1"), Db::decimalParam(hours.toString())},
                      {QStringLiteral("FIX"), cbFix->currentText()},
                      {QStringLiteral("MATTYPE"), matType},
                      {QStringLiteral("LABTYPE"), labType},
                      {QStringLiteral("TOM"), cbMeasure->currentText()},
                      {QStringLiteral("PKQTY"), 1},
                      {QStringLiteral("PREFSUP"), supplier},
                      {QStringLiteral("DATED"), QDate::currentDate()},
                      {QStringLiteral("MAINTAINED"), 0},
                      {QStringLiteral("ITEM_TYPE"), itemType()}});
            // Set only once the INSERT has returned without throwing.
            FInsertedUN = un;
        });
        // Cost and hours are kept for takeOver only after the write succeeded.
        FCost = cost;
        FHours = hours;
    } catch (const AppError &e) {
        // Cleared so that no unique number from a failed write is left behind.
        FInsertedUN.clear();
        prompts().error(e.message());
        return false;
    }
    return true;
}

// Opens the part list if needed, runs a part search by code, description and the group combo's
// text, and then locates the row by manufacturer and code, ignoring case.
void TfrmItemsNew::takeOver()
{
    Dataset &parts = FData.qryPart;
    if (!parts.isOpen())
        parts.open();
    // The search lists the new part among the parts of its group with that code and description.
    if (isKeyed(dbluRange))
        positionRange();
    FData.doPartSearchfm(FCode, FDescription, QString(), dbluRange->currentText(), QString(), QString(), QString(),
                         true, true, false, false, false);
    const bool found = parts.locate({QStringLiteral("MANUFACTURER"), QStringLiteral("CATALOGUE")},
                                    {FManufacturer, FCode}, Dataset::LocateOption::CaseInsensitive);
    if (!found) {
        // When the row is not found, the picker gets nothing, and the error is the only result.
        prompts().error(QStringLiteral("Unable to locate ") + FCode);
        return;
    }
    // The picker gets the clamped cost, the converted hours and the measure text, not values read
    // back from the database.
    FPicker.pickNewPart(FCost, FHours, cbMeasure->currentText());
}

// Runs for accept, reject and the window being closed alike.
void TfrmItemsNew::done(int result)
{
    // Whatever this window started and did not finish goes.
    if (Db::inTransaction())
        Db::rollback();
    QDialog::done(result);
}
