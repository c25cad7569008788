/*
 * Builds the supplier window as two tabs over the one dataset, qrySupplier of a
 * TDataModuleSupplier the window owns. The Search page's box and its two radio groups drive the
 * module's Search, and the Edit page's fields and navigator edit that dataset's current row. Every
 * change of the box, of Search By or of Indexed ends in doSearch, which a flag keeps from running
 * inside itself. Insert posts any pending edit, copies the current row's ID and NAME and accepts.
 * done commits the module's cached changes on the first close and can keep the window open.
 */
#include "TfrmSupplierSearch.h"

#include "AppState.h"
#include "CataloguePickers.h"
#include "DbFieldEdit.h"
#include "DbGrid.h"
#include "Initialise.h"
#include "RecordNavigator.h"
#include "SendMail.h"
#include "TDataModuleSupplier.h"
#include "WindowCommon.h"
#include "WindowHelp.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using WindowCommon::guarded;

namespace
{

// Returns an edit bound to column `field` of `ds`, named `name`, that takes at most maxLength
// characters.
DbFieldEdit *fieldEdit(QWidget *parent, Dataset *ds, const char *name, const char *field, int maxLength)
{
    auto *ed = new DbFieldEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    ed->setMaxLength(maxLength);
    ed->setField(ds, QString::fromLatin1(field));
    return ed;
}

// True only when LocaleIC is "1" or "01"; buildWindow then uses State and Zip Code in place of
// County and Post Code.
bool usesZipCodes()
{
    return LocaleIC == QLatin1String("1") || LocaleIC == QLatin1String("01");
}

} // namespace

// The module must exist before buildWindow binds the grid, navigator and fields to its
// qrySupplier, and the signal is connected before the first search, which runs with an empty box.
TfrmSupplierSearch::TfrmSupplierSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSupplierSearch"));
    setWindowTitle(QStringLiteral("Suppliers"));
    dmSupplier = std::make_unique<TDataModuleSupplier>();
    buildWindow();
    connect(dmSupplier.get(), &TDataModuleSupplier::postedRowHidden, this, &TfrmSupplierSearch::showPosted);
    guarded([this] { doSearch(); });
}

// dmSupplier is a member, so it is destroyed as soon as this body ends, while the child widgets
// are deleted later by the QDialog base.
TfrmSupplierSearch::~TfrmSupplierSearch()
{
    // The module writes what is left as it goes; the grid and fields let go of its list first.
    grdSupplier->setDataset(nullptr);
    navSupplier->setDataset(nullptr);
}

// done sets SupplierID to 0 on any result but Accepted, so the picker returns 0 for a cancelled
// pick and a supplier's ID only after Insert.
void TfrmSupplierSearch::registerPicker()
{
    CataloguePickers::setSupplierPicker([](QWidget *parent) {
        TfrmSupplierSearch f(parent);
        f.exec();
        return f.SupplierID;
    });
}

void TfrmSupplierSearch::buildWindow()
{
    pcSupplier = new QTabWidget(this);
    pcSupplier->setObjectName(QStringLiteral("pcSupplier"));
    tsSearch = buildSearchPage();
    tsEdit = buildEditPage();
    pcSupplier->addTab(tsSearch, QStringLiteral("Search"));
    pcSupplier->addTab(tsEdit, QStringLiteral("Edit"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pcSupplier);

    // Runs after buildSearchPage, so the Zip Code title replaces the Post Code title that page
    // gave the POSTCODE column.
    if (usesZipCodes()) {
        lblCounty->setText(QStringLiteral("State"));
        lblPostCode->setText(QStringLiteral("Zip Code"));
        rbPostCode->setText(QStringLiteral("Zip Code"));
        dmSupplier->qrySupplier.setColumnTitle(QStringLiteral("POSTCODE"), QStringLiteral("Zip Code"));
    }
    resize(780, 520);
}

QWidget *TfrmSupplierSearch::buildSearchPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsSearch"));

    edSearch = new QLineEdit(page);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setMaxLength(50);
    edSearch->setPlaceholderText(QStringLiteral("Search text"));
    btnOk = new QPushButton(QStringLiteral("Insert"), page);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("Enter record on parent form"));
    btnOk->setDefault(true);

    auto *searchBy = new QGroupBox(QStringLiteral("Search By"), page);
    searchBy->setObjectName(QStringLiteral("rgSearchBy"));
    auto *sbLayout = new QHBoxLayout(searchBy);
    rgSearchBy = new QButtonGroup(page);
    // The button IDs are the loop positions 0 to 4, and searchBy() hands the checked ID straight
    // to the module, so this order must match TDataModuleSupplier's by* values; the byPostCode and
    // byName lookups below rely on the same match.
    const char *const choices[] = {"Name", "Contact", "Town", "Post Code", "Phone"};
    for (int i = 0; i < 5; ++i) {
        auto *rb = new QRadioButton(QString::fromLatin1(choices[i]), searchBy);
        rgSearchBy->addButton(rb, i);
        sbLayout->addWidget(rb);
    }
    rbPostCode = qobject_cast<QRadioButton *>(rgSearchBy->button(TDataModuleSupplier::byPostCode));
    rgSearchBy->button(TDataModuleSupplier::byName)->setChecked(true);

    auto *indexedBox = new QGroupBox(QStringLiteral("Indexed Search"), page);
    indexedBox->setObjectName(QStringLiteral("rgIndexed"));
    indexedBox->setToolTip(QStringLiteral("Indexed searches for fields that START with the search text. Non Index "
                                          "search for fields that contain the search text ANYWHERE in the field."));
    auto *ixLayout = new QHBoxLayout(indexedBox);
    rgIndexed = new QButtonGroup(page);
    auto *rbYes = new QRadioButton(QStringLiteral("Yes"), indexedBox);
    auto *rbNo = new QRadioButton(QStringLiteral("No"), indexedBox);
    // indexed() tests for ID 1 and setIndexed clicks by these IDs.
    rgIndexed->addButton(rbYes, 1);
    rgIndexed->addButton(rbNo, 0);
    rbYes->setChecked(true);
    ixLayout->addWidget(rbYes);
    ixLayout->addWidget(rbNo);

    grdSupplier = new DbGrid(page);
    grdSupplier->setObjectName(QStringLiteral("grdSupplier"));
    Dataset &q = dmSupplier->qrySupplier;
    q.setVisibleFields({QStringLiteral("NAME"), QStringLiteral("CONTACT"), QStringLiteral("TOWN"),
                        QStringLiteral("POSTCODE"), QStringLiteral("PHONE")});
    q.setColumnTitle(QStringLiteral("NAME"), QStringLiteral("Name"));
    q.setColumnTitle(QStringLiteral("CONTACT"), QStringLiteral("Contact"));
    q.setColumnTitle(QStringLiteral("TOWN"), QStringLiteral("Town"));
    q.setColumnTitle(QStringLiteral("POSTCODE"), QStringLiteral("Post Code"));
    q.setColumnTitle(QStringLiteral("PHONE"), QStringLiteral("Phone"));
    grdSupplier->setDataset(&q);
    grdSupplier->setStretchField(QStringLiteral("NAME"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Search"), page));
    top->addWidget(edSearch, 1);
    top->addWidget(btnOk);
    auto *choicesRow = new QHBoxLayout;
    choicesRow->addWidget(searchBy, 3);
    choicesRow->addWidget(indexedBox, 1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(choicesRow);
    layout->addWidget(grdSupplier, 1);

    // A change of Search By goes through searchByClicked first, so that the box is emptied before
    // the search.
    connect(edSearch, &QLineEdit::textChanged, this, [this] { guarded([this] { doSearch(); }); });
    connect(rgSearchBy, &QButtonGroup::idClicked, this, [this] { searchByClicked(); });
    connect(rgIndexed, &QButtonGroup::idClicked, this, [this] { guarded([this] { doSearch(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded([this] { Insert(); }); });
    // With Insert hidden a double-click cannot pick a supplier, so it opens the Edit page instead.
    connect(grdSupplier, &QAbstractItemView::doubleClicked, this, [this] {
        if (!btnOk->isHidden())
            guarded([this] { Insert(); });
        else
            pcSupplier->setCurrentWidget(tsEdit);
    });
    return page;
}

QWidget *TfrmSupplierSearch::buildEditPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsEdit"));
    Dataset *q = &dmSupplier->qrySupplier;

    navSupplier = new RecordNavigator(page);
    navSupplier->setObjectName(QStringLiteral("navSupplier"));
    navSupplier->setDataset(q);
    btnEmail = new QPushButton(QStringLiteral("Email"), page);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    btnEmail->setToolTip(QStringLiteral("Email Contact"));
    btnEmail->setAutoDefault(false);
    btnVideo = new QToolButton(page);
    btnVideo->setObjectName(QStringLiteral("btnVideo"));
    btnVideo->setIcon(btnVideo->style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setText(QStringLiteral("Tutorial"));
    btnVideo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnVideo->setToolTip(QStringLiteral("Tutorial - Contact and other databases"));
    btnHelp = WindowCommon::helpButton(page, QStringLiteral("52"));

    edID = fieldEdit(page, q, "edID", "ID", 6);
    edID->setReadOnly(true);
    edID->setFixedWidth(80);
    edName = fieldEdit(page, q, "edName", "NAME", 50);
    edShortDesc = fieldEdit(page, q, "edShortDesc", "SHORTDESC", 3);
    edShortDesc->setFixedWidth(60);
    edAdd1 = fieldEdit(page, q, "edAdd1", "ADD1", 50);
    edAdd2 = fieldEdit(page, q, "edAdd2", "ADD2", 25);
    edTown = fieldEdit(page, q, "edTown", "TOWN", 25);
    edCounty = fieldEdit(page, q, "edCounty", "COUNTY", 25);
    edPostCode = fieldEdit(page, q, "edPostCode", "POSTCODE", 25);
    edPhone = fieldEdit(page, q, "edPhone", "PHONE", 25);
    edFax = fieldEdit(page, q, "edFax", "FAX", 25);
    edEmail = fieldEdit(page, q, "edEmail", "EMAIL", 50);
    edContact = fieldEdit(page, q, "edContact", "CONTACT", 25);
    edContact->setReadOnly(true);
    edContact->setEnabled(false);
    edContact->setToolTip(QStringLiteral("Contact populated from fields below"));
    edTitle = fieldEdit(page, q, "edTitle", "TITLE", 4);
    edTitle->setToolTip(QStringLiteral("Used in Quotation report"));
    edTitle->setFixedWidth(60);
    edFirstName = fieldEdit(page, q, "edFirstName", "FIRST_NAME", 21);
    edLastName = fieldEdit(page, q, "edLastName", "LAST_NAME", 25);
    lblCounty = new QLabel(QStringLiteral("County"), page);
    lblPostCode = new QLabel(QStringLiteral("Post Code"), page);

    auto *bar = new QHBoxLayout;
    bar->addWidget(navSupplier, 1);
    bar->addWidget(btnEmail);
    bar->addWidget(btnVideo);
    bar->addWidget(btnHelp);

    auto *g = new QGridLayout;
    int row = 0;
    const auto label = [page](const char *text) { return new QLabel(QString::fromLatin1(text), page); };
    g->addWidget(label("Code No"), row, 0);
    g->addWidget(edID, row, 1, Qt::AlignLeft);
    g->addWidget(label("Short Desc"), row, 2);
    g->addWidget(edShortDesc, row, 3, Qt::AlignLeft);
    ++row;
    g->addWidget(label("Name"), row, 0);
    g->addWidget(edName, row, 1, 1, 3);
    ++row;
    g->addWidget(label("Address"), row, 0);
    g->addWidget(edAdd1, row, 1, 1, 3);
    ++row;
    g->addWidget(edAdd2, row, 1, 1, 3);
    ++row;
    g->addWidget(label("Town"), row, 0);
    g->addWidget(edTown, row, 1);
    g->addWidget(lblCounty, row, 2);
    g->addWidget(edCounty, row, 3);
    ++row;
    g->addWidget(lblPostCode, row, 0);
    g->addWidget(edPostCode, row, 1);
    ++row;
    g->addWidget(label("Phone"), row, 0);
    g->addWidget(edPhone, row, 1);
    g->addWidget(label("Fax"), row, 2);
    g->addWidget(edFax, row, 3);
    ++row;
    g->addWidget(label("EMail"), row, 0);
    g->addWidget(edEmail, row, 1, 1, 3);
    ++row;
    g->addWidget(label("Contact"), row, 0);
    g->addWidget(edContact, row, 1, 1, 3);
    ++row;
    auto *names = new QHBoxLayout;
    names->addWidget(label("Title"));
    names->addWidget(edTitle);
    names->addSpacing(8);
    names->addWidget(label("First Name"));
    names->addWidget(edFirstName, 1);
    names->addSpacing(8);
    names->addWidget(label("Last Name"));
    names->addWidget(edLastName, 1);
    g->addLayout(names, row, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addLayout(g);
    layout->addStretch(1);

    // refreshAll runs after every navigator button; only Insert also moves the focus to Name.
    connect(navSupplier, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) {
        DbFieldEdit::refreshAll(this);
        if (which == RecordNavigator::Insert)
            edName->setFocus();
    });
    connect(btnEmail, &QPushButton::clicked, this, [this] { Email(); });
    connect(btnVideo, &QToolButton::clicked, this, [] {
        const QString ini = GetFolders().ProgramIni;
        WindowHelp::openVideoPage(GetEstVideos(ini).ContactsAndDatabases, ini);
    });
    return page;
}

int TfrmSupplierSearch::searchBy() const
{
    return rgSearchBy->checkedId();
}

bool TfrmSupplierSearch::indexed() const
{
    return rgIndexed->checkedId() == 1;
}

// An ID with no button is ignored; otherwise click() emits idClicked, so the box empties and the
// search runs as for a user's click.
void TfrmSupplierSearch::setSearchBy(int by)
{
    if (QAbstractButton *b = rgSearchBy->button(by))
        b->click();
}

// click() emits idClicked even on the button already checked, so this always searches again.
void TfrmSupplierSearch::setIndexed(bool on)
{
    rgIndexed->button(on ? 1 : 0)->click();
}

// Clearing a non-empty box already searches through textChanged, so only an empty box needs the
// direct call; otherwise the search would run twice.
void TfrmSupplierSearch::searchByClicked()
{
    // A new column: the box empties and every supplier shows in the new order.
    if (!edSearch->text().isEmpty())
        edSearch->clear(); // searches through textChanged
    else
        guarded([this] { doSearch(); });
}

// A call that comes in while a search is running returns at once; the scope guard clears the flag
// however Search ends, an exception included.
void TfrmSupplierSearch::doSearch()
{
    if (FSearching)
        return;
    FSearching = true;
    const auto done = qScopeGuard([this] { FSearching = false; });
    dmSupplier->Search(edSearch->text(), searchBy(), indexed());
}

// The blocker stops clear() from searching through textChanged, so a single search with an empty
// box runs, and locate then makes the supplier with that ID the current row.
void TfrmSupplierSearch::showPosted(int id)
{
    // A supplier just written that the search does not show: list them all and stay on it.
    {
        const QSignalBlocker block(edSearch);
        edSearch->clear();
    }
    doSearch();
    dmSupplier->qrySupplier.locate(QStringLiteral("ID"), id);
}

// Pending edits are posted first, so the ID and NAME copied are the saved ones. When the current
// row's ID is below 1, locate looks for its NAME ignoring case and may move to another row, e.g.
// from "acme" with ID 0 to "ACME" with ID 17, making SupplierID 17. With no open dataset or no
// current row (recNo below 0) both fields keep their values, and accept still closes through done.
void TfrmSupplierSearch::Insert()
{
    Dataset &q = dmSupplier->qrySupplier;
    if (q.state() == Dataset::State::Edit || q.state() == Dataset::State::Insert)
        q.post();
    if (q.isOpen() && q.recNo() >= 0 && q.asInt(QStringLiteral("ID")) < 1)
        q.locate(QStringLiteral("NAME"), q.value(QStringLiteral("NAME")), Dataset::LocateOption::CaseInsensitive);
    if (q.isOpen() && q.recNo() >= 0) {
        SupplierID = q.asInt(QStringLiteral("ID"));
        SupplierName = q.asString(QStringLiteral("NAME"));
    }
    accept();
}

// Addresses a new message to what the Email field shows.
void TfrmSupplierSearch::Email()
{
    SendMail(QString(), edEmail->text(), QString(), QString(), QString(), QString(), QStringList(), true);
}

// A false result from CommitCache cancels this close and leaves FClosing false, so the next
// attempt commits again; once it succeeds, later calls skip the commit. If Insert set SupplierID
// and the commit was refused, a later close by Esc still returns 0; SupplierName is not reset.
void TfrmSupplierSearch::done(int r)
{
    if (!FClosing) {
        // Closing writes what is pending; changes the user keeps after a refusal keep the window.
        bool closing = true;
        guarded([&] { closing = dmSupplier->CommitCache(); });
        if (!closing)
            return;
        FClosing = true;
    }
    if (r != QDialog::Accepted)
        SupplierID = 0;
    QDialog::done(r);
}
