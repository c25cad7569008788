/*
 * Builds and drives a two-page contact dialog over one Dataset list: the Search page filters the
 * list by typed text, and the Edit page binds line edits to the list's current row. build() lays
 * out the widgets, binds the grid, navigator and field links to the list, and wires the signals.
 * start() then clears FBuilding, builds the statement and opens the list. Each search path first
 * calls the derived window's commitList(), then SetSQL() rebuilds the statement through
 * searchSql() when needed, and doSearch() reopens the list with the SearchText parameter. Insert()
 * posts a row being edited, calls takeResults() and accepts.
 */
#include "TfrmContactSearch.h"

#include "AppState.h"
#include "ContactFieldLinks.h"
#include "Dataset.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "Initialise.h"
#include "RecordNavigator.h"
#include "WindowCommon.h"
#include "WindowHelp.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using WindowCommon::guarded;

namespace
{

// Creates a line edit as a child of parent, with an object name and a cap of maxLength characters;
// the parent owns it and deletes it with the page.
QLineEdit *fieldEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    ed->setMaxLength(maxLength);
    return ed;
}

// True only when the global LocaleIC is exactly "1" or "01". In that case build() relabels the
// county and post code captions, the fourth Search By choice and the POSTCODE grid column.
bool usesZipCodes()
{
    return LocaleIC == QLatin1String("1") || LocaleIC == QLatin1String("01");
}

} // namespace

TfrmContactSearch::TfrmContactSearch(QWidget *parent) : QDialog(parent) {}

TfrmContactSearch::~TfrmContactSearch() = default;

// Must run once, before start(): it stores the list in FList, which SetSQL, doSearch and Insert
// dereference without a check. The list and contractTypes must outlive the dialog, because only
// pointers to them are kept.
void TfrmContactSearch::build(const Layout &layout, Dataset &list, Dataset &contractTypes)
{
    FList = &list;
    setObjectName(QString::fromLatin1(layout.objectName));
    setWindowTitle(layout.caption);

    pcContact = new QTabWidget(this);
    pcContact->setObjectName(QStringLiteral("pcContact"));

    // --- "Search" ------------------------------------------------------------------------------
    tsSearch = new QWidget;
    tsSearch->setObjectName(QStringLiteral("tsSearch"));
    // The search box is limited to 50 characters, whatever column the chosen Search By option
    // matches against.
    edSearch = fieldEdit(tsSearch, "edSearch", 50);
    edSearch->setToolTip(QStringLiteral("Search text"));

    rgSearchBy = new QGroupBox(QStringLiteral("Search By"), tsSearch);
    rgSearchBy->setObjectName(QStringLiteral("rgSearchBy"));
    rgSearchBy->setToolTip(
        QStringLiteral("Contact is LAST NAME for indexed search and Full CONTACT for Non Indexed search"));
    auto *searchByGroup = new QButtonGroup(rgSearchBy);
    auto *searchByLayout = new QHBoxLayout(rgSearchBy);
    // One radio button is made per layout.searchBy entry, and its group id i is also the index
    // that SearchBy() returns and searchSql() receives. The order of layout.searchBy therefore
    // fixes what each index means.
    for (int i = 0; i < layout.searchBy.size(); ++i) {
        auto *rb = new QRadioButton(layout.searchBy[i], rgSearchBy);
        rb->setObjectName(QStringLiteral("rbSearchBy%1").arg(i));
        searchByGroup->addButton(rb, i);
        searchByLayout->addWidget(rb);
        rbSearchBy.append(rb);
    }
    // Requires at least one Search By choice in the layout. The first one starts checked, so
    // SearchBy() returns 0 until the user picks another.
    rbSearchBy.first()->setChecked(true);

    rgIndexed = new QGroupBox(QStringLiteral("Indexed Search"), tsSearch);
    rgIndexed->setObjectName(QStringLiteral("rgIndexed"));
    rgIndexed->setToolTip(QStringLiteral("Indexed searches for fields that START with the search text. Non Index "
                                         "search for fields that contain the search text ANYWHERE in the field."));
    rbIndexedYes = new QRadioButton(QStringLiteral("Yes"), rgIndexed);
    rbIndexedYes->setObjectName(QStringLiteral("rbIndexedYes"));
    rbIndexedNo = new QRadioButton(QStringLiteral("No"), rgIndexed);
    rbIndexedNo->setObjectName(QStringLiteral("rbIndexedNo"));
    // Indexed search starts on, so Indexed() is true until No is picked.
    rbIndexedYes->setChecked(true);
    auto *indexedLayout = new QHBoxLayout(rgIndexed);
    indexedLayout->addWidget(rbIndexedYes);
    indexedLayout->addWidget(rbIndexedNo);

    btnOk = new QPushButton(QStringLiteral("Insert"), tsSearch);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("Enter record on parent form"));
    // As the dialog's default button, Insert is what Return presses on the Search page.
    btnOk->setDefault(true);

    grdSearch = new DbGrid(tsSearch);
    grdSearch->setObjectName(QStringLiteral("grdSearch"));
    grdSearch->setReadOnly(true);
    grdSearch->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSearch->setSelectionMode(QAbstractItemView::SingleSelection);
    // The NAME column takes up the grid's spare width.
    grdSearch->setStretchField(QStringLiteral("NAME"));

    auto *choices = new QHBoxLayout;
    choices->addWidget(rgSearchBy, 1);
    choices->addWidget(rgIndexed);
    choices->addWidget(btnOk, 0, Qt::AlignBottom);
    auto *searchPage = new QVBoxLayout(tsSearch);
    searchPage->addWidget(edSearch);
    searchPage->addLayout(choices);
    searchPage->addWidget(grdSearch, 1);

    // --- "Edit" --------------------------------------------------------------------------------
    tsEdit = new QWidget;
    tsEdit->setObjectName(QStringLiteral("tsEdit"));
    navContact = new RecordNavigator(tsEdit);
    navContact->setObjectName(QStringLiteral("navContact"));
    navContact->setVisibleButtons(RecordNavigator::All);
    btnCopy = new QPushButton(QStringLiteral("Copy"), tsEdit);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnCopy->setToolTip(QStringLiteral("Copy to Clipboard"));
    btnEmail = new QPushButton(QStringLiteral("Email"), tsEdit);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    btnEmail->setToolTip(QStringLiteral("Email Contact"));
    btnHelp = WindowCommon::helpButton(tsEdit, layout.helpKeyword);
    btnVideo = new QToolButton(tsEdit);
    btnVideo->setObjectName(QStringLiteral("btnVideo"));
    btnVideo->setIcon(btnVideo->style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setText(QStringLiteral("Tutorial"));
    btnVideo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnVideo->setToolTip(QStringLiteral("Tutorial - Contact and other databases"));
    // Copy and Email lose autoDefault, so Return on the Edit page does not fire them and Insert
    // stays the default button.
    for (QPushButton *b : {btnCopy, btnEmail})
        b->setAutoDefault(false);

    edName = fieldEdit(tsEdit, "edName", 50);
    edAdd1 = fieldEdit(tsEdit, "edAdd1", 50);
    edAdd2 = fieldEdit(tsEdit, "edAdd2", 25);
    edTown = fieldEdit(tsEdit, "edTown", 25);
    edCounty = fieldEdit(tsEdit, "edCounty", 25);
    edPostCode = fieldEdit(tsEdit, "edPostCode", 25);
    edContact = fieldEdit(tsEdit, "edContact", 25);
    // Contact is shown but cannot be typed into, although it is still bound to the CONTACT column
    // below.
    edContact->setEnabled(false);
    edTitle = fieldEdit(tsEdit, "edTitle", 4);
    edFirst_Name = fieldEdit(tsEdit, "edFirst_Name", 21);
    edLast_Name = fieldEdit(tsEdit, "edLast_Name", 25);
    for (QLineEdit *ed : {edTitle, edFirst_Name, edLast_Name})
        ed->setToolTip(QStringLiteral("Used in Quotation report"));
    edPhone = fieldEdit(tsEdit, "edPhone", 25);
    edPhone2 = fieldEdit(tsEdit, "edPhone2", 25);
    edMobile = fieldEdit(tsEdit, "edMobile", 25);
    edFax = fieldEdit(tsEdit, "edFax", 25);
    edEmail = fieldEdit(tsEdit, "edEmail", 50);
    dbluContract = new DbLookupCombo(tsEdit);
    dbluContract->setObjectName(QStringLiteral("dbluContract"));
    lblCounty = new QLabel(QStringLiteral("County"), tsEdit);
    lblPostCode = new QLabel(QStringLiteral("Post Code"), tsEdit);

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("&Name"), edName);
    left->addRow(QStringLiteral("&Address"), edAdd1);
    left->addRow(QString(), edAdd2);
    left->addRow(QStringLiteral("Town"), edTown);
    left->addRow(lblCounty, edCounty);
    left->addRow(lblPostCode, edPostCode);
    left->addRow(QStringLiteral("Contract"), dbluContract);
    // FRightForm is kept as a member so that a derived window can append its own rows through
    // rightForm() after build() returns, below the Email row.
    FRightForm = new QFormLayout;
    FRightForm->addRow(QStringLiteral("C&ontact"), edContact);
    FRightForm->addRow(QStringLiteral("Title"), edTitle);
    FRightForm->addRow(QStringLiteral("First Name"), edFirst_Name);
    FRightForm->addRow(QStringLiteral("Last Name"), edLast_Name);
    FRightForm->addRow(QStringLiteral("&Phone"), edPhone);
    FRightForm->addRow(QStringLiteral("Phone&2"), edPhone2);
    FRightForm->addRow(layout.mobileLabel, edMobile);
    FRightForm->addRow(QStringLiteral("Fa&x"), edFax);
    FRightForm->addRow(layout.emailLabel, edEmail);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(navContact);
    buttons->addSpacing(12);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnEmail);
    buttons->addWidget(btnHelp);
    buttons->addWidget(btnVideo);
    buttons->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(16);
    columns->addLayout(FRightForm, 1);
    auto *editPage = new QVBoxLayout(tsEdit);
    editPage->addLayout(buttons);
    editPage->addSpacing(8);
    editPage->addLayout(columns);
    editPage->addStretch();

    pcContact->addTab(tsSearch, QStringLiteral("Search"));
    pcContact->addTab(tsEdit, QStringLiteral("Edit"));
    auto *main = new QVBoxLayout(this);
    main->addWidget(pcContact);

    // --- Bound to the list ---------------------------------------------------------------------
    for (int i = 0; i < layout.gridFields.size(); ++i)
        list.setColumnTitle(layout.gridFields[i], layout.gridTitles.value(i));
    // Titles were matched to gridFields by position; value(i) gives an empty title wherever
    // gridTitles is shorter than gridFields. Only the gridFields columns are then shown, in that
    // order.
    list.setVisibleFields(layout.gridFields);
    // The grid, the navigator and the field links below all share the same Dataset, so they all
    // work on the one current row.
    grdSearch->setDataset(&list);
    navContact->setDataset(&list);
    FLinks = new ContactFieldLinks(this);
    FLinks->setDataset(&list);
    // Each pair binds a line edit to a column of the list. The links received the list first, so
    // every addEdit call has a dataset to attach to.
    const QList<QPair<QLineEdit *, const char *>> fields{
        {edName, "NAME"},           {edAdd1, "ADD1"},     {edAdd2, "ADD2"},
        {edTown, "TOWN"},           {edCounty, "COUNTY"}, {edPostCode, "POSTCODE"},
        {edContact, "CONTACT"},     {edTitle, "TITLE"},   {edFirst_Name, "FIRST_NAME"},
        {edLast_Name, "LAST_NAME"}, {edPhone, "PHONE"},   {edPhone2, "PHONE_2"},
        {edMobile, "MOBILE"},       {edFax, "FAX"},       {edEmail, "EMAIL"},
    };
    for (const auto &[ed, field] : fields)
        FLinks->addEdit(ed, QString::fromLatin1(field));
    // The contract combo lists contractTypes keyed by ID and shown by DESCRIPTION, and it is bound
    // to the list's CONTRACT_TYPE column.
    dbluContract->setSource(&contractTypes, QStringLiteral("ID"), QStringLiteral("DESCRIPTION"));
    FLinks->addLookup(dbluContract, QStringLiteral("CONTRACT_TYPE"));

    if (usesZipCodes()) {
        lblPostCode->setText(QStringLiteral("Zip Code"));
        lblCounty->setText(QStringLiteral("State"));
        // The fourth choice is relabelled only when the layout has at least four; in the Customers
        // layout that choice is "Post Code".
        if (rbSearchBy.size() > 3)
            rbSearchBy[3]->setText(QStringLiteral("Zip Code"));
        list.setColumnTitle(QStringLiteral("POSTCODE"), QStringLiteral("Zip Code"));
    }

    // FBuilding stays true until start(), so a text change made before the list is first opened
    // runs no search.
    connect(edSearch, &QLineEdit::textChanged, this, [this] {
        if (!FBuilding)
            guarded([this] { doSearch(); });
    });
    // idClicked fires on every click, including a click on the choice that is already checked, so
    // the list is rebuilt and the box is emptied anyway.
    connect(searchByGroup, &QButtonGroup::idClicked, this, [this] { guarded([this] { SearchByChange(); }); });
    for (QRadioButton *rb : {rbIndexedYes, rbIndexedNo})
        connect(rb, &QRadioButton::clicked, this, [this] { guarded([this] { IndexedChange(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded([this] { Insert(); }); });
    // The double-click handler is not wrapped here; when it goes through btnOk->click(), the
    // guarded Insert connection handles it.
    connect(grdSearch, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClick(); });
    // The navigator's Insert button puts the cursor in Name for the new row, and its Cancel button
    // retries writing what the list still holds.
    connect(navContact, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) {
        if (which == RecordNavigator::Insert)
            edName->setFocus();
        else if (which == RecordNavigator::Cancel)
            guarded([this] { writeList(); }); // a change refused earlier is tried again
    });
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
    connect(btnEmail, &QPushButton::clicked, this, [this] { EmailClick(); });
    // The Tutorial handler reads the folders again on each click, then opens the video page named
    // in the program settings file.
    connect(btnVideo, &QToolButton::clicked, this, [] {
        const TFolders folders = GetFolders();
        WindowHelp::openVideoPage(GetEstVideos(folders.ProgramIni).ContactsAndDatabases, folders.ProgramIni);
    });
}

// Call this after build(). With the box still empty, SetSQL() builds a statement with no
// condition, so open() loads every row.
void TfrmContactSearch::start()
{
    FBuilding = false;
    edSearch->setFocus(); // typing searches at once
    // The list opens with every row in the order of the first choice.
    SetSQL();
    FList->open();
    // Columns are sized only after open(), once there is data to measure.
    grdSearch->resizeColumnsToContents();
}

// Returns the index of the first checked choice, or 0 when none is checked.
int TfrmContactSearch::SearchBy() const
{
    for (int i = 0; i < rbSearchBy.size(); ++i)
        if (rbSearchBy[i]->isChecked())
            return i;
    return 0;
}

bool TfrmContactSearch::Indexed() const
{
    // True unless No is checked, so it is also true when neither button is checked.
    return !rbIndexedNo->isChecked();
}

// An index outside the choices is ignored. click() emits the same signals as the mouse does, so
// SearchByChange() runs and empties the box.
void TfrmContactSearch::setSearchBy(int index)
{
    if (index >= 0 && index < rbSearchBy.size())
        rbSearchBy[index]->click();
}

// click() fires clicked, so IndexedChange() rebuilds the statement and searches again.
void TfrmContactSearch::setIndexed(bool indexed)
{
    (indexed ? rbIndexedYes : rbIndexedNo)->click();
}

// Closes the list before swapping in the statement. It records in SearchSQLHasWhere whether the
// box had text, so that doSearch() can tell when the statement's form no longer fits.
void TfrmContactSearch::SetSQL()
{
    const bool hasText = !edSearch->text().isEmpty();
    FList->close();
    SearchSQLHasWhere = hasText;
    FList->setSql(searchSql(SearchBy(), Indexed(), hasText));
}

void TfrmContactSearch::doSearch()
{
    // What the list holds unwritten goes first; a refused change the user keeps stops the search.
    if (!commitList())
        return;
    // Worked case: the statement was built with an empty box (SearchSQLHasWhere false) and the
    // user types "a". isEmpty() is false, which equals false, so the statement is rebuilt with its
    // condition. Deleting back to "" makes both sides true and rebuilds it without one.
    if (edSearch->text().isEmpty() == SearchSQLHasWhere)
        SetSQL();
    FList->close();
    // Parameters are cleared every time, so an emptied box leaves no stale SearchText bound to the
    // list.
    FList->clearParams();
    if (!edSearch->text().isEmpty())
        FList->setParam(QStringLiteral("SearchText"), edSearch->text());
    FList->open();
}

// A refused change the user keeps leaves the old choice's list in place, although the radio button
// already shows the new choice.
void TfrmContactSearch::SearchByChange()
{
    if (!commitList())
        return;
    {
        // The blocker stops textChanged from running doSearch() against the old statement. Without
        // it a search would run before SetSQL(), and it would call commitList() an extra time.
        const QSignalBlocker block(edSearch);
        edSearch->clear();
    }
    SetSQL();
    // doSearch() calls commitList() again; by now nothing should be pending, because it succeeded
    // above.
    doSearch();
}

void TfrmContactSearch::IndexedChange()
{
    if (!commitList())
        return;
    // Unlike a Search By change, an Indexed change keeps the search text, so the same text is
    // searched in the other mode.
    SetSQL();
    doSearch();
}

// Double-clicking a row picks it when Insert is visible; with Insert hidden, it opens that row on
// the Edit page instead.
void TfrmContactSearch::gridDoubleClick()
{
    if (!btnOk->isHidden())
        btnOk->click();
    else
        pcContact->setCurrentWidget(tsEdit);
}

// A row is posted only when the list is open and in Edit or Insert state. A browsing list goes
// straight to taking the results.
void TfrmContactSearch::Insert()
{
    if (FList->isOpen() && (FList->state() == Dataset::State::Edit || FList->state() == Dataset::State::Insert)) {
        // A row the database refuses keeps the window open with the error shown.
        if (!FList->post())
            return;
    }
    // The results are read from the current row before accept() closes the dialog.
    takeResults();
    accept();
}

void TfrmContactSearch::CopyClick()
{
    copyToClipboard();
}

void TfrmContactSearch::EmailClick()
{
    // Passes the Email box's current text, as typed, so an address not yet posted to the list is
    // used. Every other text argument is left empty.
    FMail.send(QString(), edEmail->text(), QString(), QString(), QString(), QString(), {}, true);
}
