/*
 * Edits product ranges and their sub-ranges, both lists of the window's own TDataModuleMan, and
 * reports the chosen pair to the window that opened it. The upper grid and most fields are bound
 * to the group list, and the lower grid and the new-name field to the sub-range list, each with
 * its own navigator. The sub-range Insert and group Post buttons are replaced by steps that post
 * or hand on data first. The supplier combo writes SUPDEFAULTID into whichever list the radio
 * buttons name, and moving focus between the two sides flips them. Closing writes pending changes
 * once; only Insert leaves ID and SubId set.
 */
#include "TfrmProductRange.h"

#include "AppState.h"
#include "CataloguePickers.h"
#include "DbFieldEdit.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "RecordNavigator.h"
#include "TDataModuleMan.h"
#include "WindowCommon.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using WindowCommon::guarded;

namespace
{

// Codes above this are the users' own groups, whose names may change.
constexpr int kLastPriceFileCode = 9000;

// Builds a DbFieldEdit bound to one column of ds, with input capped at maxLength characters; the
// parent window owns it.
DbFieldEdit *fieldEdit(QWidget *parent, Dataset *ds, const char *name, const char *field, int maxLength)
{
    auto *ed = new DbFieldEdit(parent);
    ed->setObjectName(QString::fromLatin1(name));
    ed->setMaxLength(maxLength);
    ed->setField(ds, QString::fromLatin1(field));
    return ed;
}

// In-place edits post the row, which writes it: a refusal is shown instead of unwinding the view.
class PostingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        try {
            QStyledItemDelegate::setModelData(editor, model, index);
        } catch (const AbortOperation &) {
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }
};

QString stateText(const Dataset &ds)
{
    // Gives empty text for any state other than the three named.
    switch (ds.state()) {
    case Dataset::State::Edit:
        return QStringLiteral("Editing");
    case Dataset::State::Insert:
        return QStringLiteral("Inserting");
    case Dataset::State::Browse:
        return QStringLiteral("Browse");
    default:
        return QString();
    }
}

void showState(QLabel *label, const Dataset &ds)
{
    label->setText(stateText(ds));
    // Red while the list has unposted changes, black otherwise.
    const bool busy = ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
    label->setStyleSheet(busy ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
}

// The navigator button's own step is replaced by `step` (which runs it at the right moment).
void takeOverButton(RecordNavigator *nav, RecordNavigator::Button which, QObject *context, std::function<void()> step)
{
    QToolButton *b = nav->button(which);
    // Only the connection whose receiver is nav is cut, so other listeners of clicked stay
    // connected.
    QObject::disconnect(b, &QToolButton::clicked, nav, nullptr);
    QObject::connect(b, &QToolButton::clicked, context, std::move(step));
}

} // namespace

TfrmProductRange::TfrmProductRange(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProductRange"));
    setWindowTitle(QStringLiteral("Product Ranges"));
    // dmMan is made before buildWindow because the widgets bind to its lists there; FormCreate
    // then loads them inside guarded.
    dmMan = std::make_unique<TDataModuleMan>();
    buildWindow();
    guarded([this] { FormCreate(); });
}

TfrmProductRange::~TfrmProductRange()
{
    // Every bound view and the combo let go of dmMan's lists here, because the child widgets are
    // deleted by the QWidget base only after dmMan has been destroyed.
    grdMan->setDataset(nullptr);
    grdManSub->setDataset(nullptr);
    navMan->setDataset(nullptr);
    navManSub->setDataset(nullptr);
    dbluSupplier->setSource(nullptr, QString(), QString());
}

void TfrmProductRange::registerPicker()
{
    CataloguePickers::setRangePicker([](QWidget *parent) {
        TfrmProductRange f(parent);
        f.exec();
        // Returns ID and SubId whatever the outcome; done sets both to 0 unless the dialog was
        // accepted, so a cancelled pick reports 0 and 0.
        return CataloguePickers::TRangeChoice{f.ID, f.SubId};
    });
}

void TfrmProductRange::buildWindow()
{
    Dataset *man = &dmMan->qryManWide;
    Dataset *sub = &dmMan->qryManSub;

    // Top bar.
    edFind = new QLineEdit(this);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setMaxLength(50);
    edFind->setContextMenuPolicy(Qt::CustomContextMenu);
    edFind->setToolTip(QStringLiteral("Right-click to clear"));
    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);
    btnHelp = WindowCommon::helpButton(this, QStringLiteral("51"));
    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnInsert->setToolTip(QStringLiteral("Enter record on parent form"));
    btnInsert->setAutoDefault(false);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Find"), this));
    top->addWidget(edFind);
    top->addWidget(btnSearch);
    top->addStretch(1);
    top->addWidget(btnHelp);
    top->addWidget(btnInsert);

    // Groups.
    man->setVisibleFields({QStringLiteral("DESCRIPTION")});
    man->setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Range"));
    grdMan = new DbGrid(this);
    grdMan->setObjectName(QStringLiteral("grdMan"));
    grdMan->setToolTip(QStringLiteral("F2 to select"));
    grdMan->setDataset(man);
    grdMan->setStretchField(QStringLiteral("DESCRIPTION"));
    navMan = new RecordNavigator(this);
    navMan->setObjectName(QStringLiteral("navMan"));
    // Both navigators show every button except Refresh.
    navMan->setVisibleButtons(RecordNavigator::Buttons(RecordNavigator::All) & ~RecordNavigator::Buttons(RecordNavigator::Refresh));
    navMan->setDataset(man);
    edCode = fieldEdit(this, man, "edCode", "CODE", 10);
    // The code is shown from the row but cannot be typed here.
    edCode->setReadOnly(true);
    edCode->setFixedWidth(70);
    lblManState = new QLabel(this);
    lblManState->setObjectName(QStringLiteral("lblManState"));
    lblManState->setMinimumWidth(70);

    // Sub-ranges.
    sub->setVisibleFields({QStringLiteral("DESCRIPTION")});
    sub->setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Sub Range"));
    grdManSub = new DbGrid(this);
    grdManSub->setObjectName(QStringLiteral("grdManSub"));
    grdManSub->setToolTip(QStringLiteral("F3 to select"));
    grdManSub->setDataset(sub);
    grdManSub->setStretchField(QStringLiteral("DESCRIPTION"));
    grdManSub->setReadOnly(false);
    // A double-click picks while "Insert" is shown; typing edits in place.
    grdManSub->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // In-place edits go through PostingDelegate, so a write the database refuses becomes a message
    // instead of an exception inside the view.
    grdManSub->setItemDelegate(new PostingDelegate(grdManSub));
    edSubNew = fieldEdit(this, sub, "edSubNew", "DESCRIPTION", 50);
    edSubNew->setPlaceholderText(QStringLiteral("New sub range description"));
    // Hidden until a sub-range is being inserted; showStates shows it.
    edSubNew->setVisible(false);
    navManSub = new RecordNavigator(this);
    navManSub->setObjectName(QStringLiteral("navManSub"));
    navManSub->setVisibleButtons(RecordNavigator::Buttons(RecordNavigator::All) & ~RecordNavigator::Buttons(RecordNavigator::Refresh));
    navManSub->setDataset(sub);
    edSubCode = fieldEdit(this, sub, "edSubCode", "SUBCODE", 10);
    edSubCode->setReadOnly(true);
    edSubCode->setFixedWidth(70);
    lblSubState = new QLabel(this);
    lblSubState->setObjectName(QStringLiteral("lblSubState"));
    lblSubState->setMinimumWidth(70);

    auto *left = new QVBoxLayout;
    left->addWidget(grdMan, 3);
    auto *manBar = new QHBoxLayout;
    manBar->addWidget(navMan);
    manBar->addStretch(1);
    manBar->addWidget(new QLabel(QStringLiteral("Code"), this));
    manBar->addWidget(edCode);
    manBar->addWidget(lblManState);
    left->addLayout(manBar);
    left->addSpacing(6);
    left->addWidget(grdManSub, 2);
    left->addWidget(edSubNew);
    auto *subBar = new QHBoxLayout;
    subBar->addWidget(navManSub);
    subBar->addStretch(1);
    subBar->addWidget(new QLabel(QStringLiteral("Code"), this));
    subBar->addWidget(edSubCode);
    subBar->addWidget(lblSubState);
    left->addLayout(subBar);

    // The group's fields.
    edDescription = fieldEdit(this, man, "edDescription", "DESCRIPTION", 50);
    edShortDesc = fieldEdit(this, man, "edShortDesc", "SHORTDESC", 15);
    dbluSupplier = new DbLookupCombo(this);
    dbluSupplier->setObjectName(QStringLiteral("dbluSupplier"));
    dbluSupplier->setSource(&dmMan->qrySupplier, QStringLiteral("ID"), QStringLiteral("NAME"));
    // The radio pair chooses whose SUPDEFAULTID the supplier combo shows and sets: the group's
    // (Full Range) or the current sub-range's.
    rgRangeType = new QGroupBox(QStringLiteral("Range Type Selected for Editing of Supplier"), this);
    rgRangeType->setObjectName(QStringLiteral("rgRangeType"));
    rbFullRange = new QRadioButton(QStringLiteral("Full Range"), rgRangeType);
    rbSubRange = new QRadioButton(QStringLiteral("Sub Range"), rgRangeType);
    rbFullRange->setChecked(true);
    auto *rtLayout = new QHBoxLayout(rgRangeType);
    rtLayout->addWidget(rbFullRange);
    rtLayout->addWidget(rbSubRange);
    rtLayout->addStretch(1);
    edAdd1 = fieldEdit(this, man, "edAdd1", "ADD1", 50);
    edAdd2 = fieldEdit(this, man, "edAdd2", "ADD2", 35);
    edTown = fieldEdit(this, man, "edTown", "TOWN", 25);
    edCounty = fieldEdit(this, man, "edCounty", "COUNTY", 25);
    edPostCode = fieldEdit(this, man, "edPostCode", "POSTCODE", 25);
    edPhone = fieldEdit(this, man, "edPhone", "PHONE", 25);
    edFax = fieldEdit(this, man, "edFax", "FAX", 25);
    edContact = fieldEdit(this, man, "edContact", "CONTACT", 25);
    edEmail = fieldEdit(this, man, "edEmail", "EMAIL", 50);
    edWeb = fieldEdit(this, man, "edWeb", "WEB", 250);
    lblCounty = new QLabel(QStringLiteral("County"), this);
    lblPostCode = new QLabel(QStringLiteral("Post Code"), this);

    auto *g = new QGridLayout;
    int row = 0;
    const auto addRow = [&](QWidget *label, QWidget *field) {
        g->addWidget(label, row, 0);
        g->addWidget(field, row, 1);
        ++row;
    };
    const auto label = [this](const char *text) { return new QLabel(QString::fromLatin1(text), this); };
    addRow(label("Range"), edDescription);
    addRow(label("Short Desc"), edShortDesc);
    addRow(label("Supplier"), dbluSupplier);
    // The radio box spans both grid columns on a row of its own.
    g->addWidget(rgRangeType, row++, 0, 1, 2);
    addRow(label("Address"), edAdd1);
    addRow(label(""), edAdd2);
    addRow(label("Town"), edTown);
    addRow(lblCounty, edCounty);
    addRow(lblPostCode, edPostCode);
    addRow(label("Phone"), edPhone);
    addRow(label("Fax"), edFax);
    addRow(label("Contact"), edContact);
    addRow(label("EMail"), edEmail);
    addRow(label("Web"), edWeb);
    g->setColumnStretch(1, 1);
    // The stretch row below the last field keeps the fields at the top when the window grows.
    g->setRowStretch(row, 1);

    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addSpacing(10);
    body->addLayout(g, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    // For LocaleIC "1" or "01", the County and Post Code labels read State and Zip Code; the
    // fields and columns stay the same.
    if (LocaleIC == QLatin1String("1") || LocaleIC == QLatin1String("01")) {
        lblCounty->setText(QStringLiteral("State"));
        lblPostCode->setText(QStringLiteral("Zip Code"));
    }

    // Find.
    connect(edFind, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Only non-empty text searches, so clearing Find with a right-click leaves the current
        // results.
        if (!text.isEmpty())
            guarded([this] { Search(); });
    });
    connect(edFind, &QWidget::customContextMenuRequested, edFind, &QLineEdit::clear);
    connect(btnSearch, &QPushButton::clicked, this, [this] { guarded([this] { Search(); }); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { guarded([this] { Insert(); }); });

    // Grids and navigators.
    for (DbGrid *grid : {grdMan, grdManSub}) {
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid](const QModelIndex &index) {
            // While Insert is showing, a double-click picks the row. Otherwise a double-click on
            // the sub-range grid opens its cell for editing, and one on the group grid does
            // nothing.
            if (!btnInsert->isHidden())
                guarded([this] { Insert(); });
            else if (grid == grdManSub)
                grdManSub->edit(index);
        });
        // The filter on the grids and edits drives the radio choice and the short-name copy; see
        // eventFilter.
        grid->installEventFilter(this);
    }
    edFind->installEventFilter(this);
    edSubNew->installEventFilter(this);
    edShortDesc->installEventFilter(this);
    connect(navMan, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) { groupButton(which); });
    connect(navManSub, &RecordNavigator::clicked, this, [this](RecordNavigator::Button which) { subButton(which); });
    // A sub-range belongs to a saved group: a group being edited is posted before the insert.
    takeOverButton(navManSub, RecordNavigator::Insert, this, [this] {
        // The radio switch comes first, so the combo then follows the sub-range list.
        rbSubRange->setChecked(true);
        guarded([this] {
            Dataset &man = dmMan->qryManWide;
            if (man.state() == Dataset::State::Edit || man.state() == Dataset::State::Insert) {
                // If the group's post fails, no sub-range insert is started.
                if (!man.post())
                    return;
            }
            // Only after the group is stored is the navigator's own Insert triggered, through
            // click.
            navManSub->click(RecordNavigator::Insert);
        });
    });
    // A post straight from the group's short name still hands it to the sub-ranges first.
    takeOverButton(navMan, RecordNavigator::Post, this, [this] {
        // Calling leaveShortDesc here, rather than waiting for focus-out, puts the copy before the
        // group's post.
        if (edShortDesc->hasFocus())
            leaveShortDesc();
        navMan->click(RecordNavigator::Post);
    });

    // Supplier field.
    connect(dbluSupplier, &DbLookupCombo::closeUp, this, [this] { supplierChosen(); });
    connect(rbFullRange, &QRadioButton::toggled, this, [this] { showSupplier(); });

    for (Dataset *ds : {man, sub}) {
        // A state change repaints the state labels and the new-name field as well as name enabling
        // and supplier; moves and reloads need only the last two.
        connect(ds, &Dataset::stateChanged, this, [this] {
            showStates();
            enableNames();
            showSupplier();
        });
        connect(ds, &Dataset::currentChanged, this, [this] {
            enableNames();
            showSupplier();
        });
        connect(ds, &QAbstractItemModel::modelReset, this, [this] {
            enableNames();
            showSupplier();
        });
    }

    // F2 and F3 jump to the group and sub-range grids, as their tooltips say; the focus filter
    // then flips the radio buttons.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    connect(f2, &QShortcut::activated, grdMan, [this] { grdMan->setFocus(); });
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, grdManSub, [this] { grdManSub->setFocus(); });

    showStates();
    enableNames();
    resize(900, 620);
}

void TfrmProductRange::FormCreate()
{
    dmMan->doSelect_ManGroup();
    dmMan->doSelect_ManRange();
    // The supplier list is opened before the combo reloads, so the combo has names to show when
    // showSupplier sets its key.
    dmMan->qrySupplier.open();
    dbluSupplier->reload();
    showSupplier();
}

bool TfrmProductRange::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Focus on the group side (its grid or Find) selects Full Range, and focus on the
        // sub-range grid or new-name field selects Sub Range. The combo follows through
        // rbFullRange's toggled signal, which fires on either change.
        if (watched == grdMan || watched == edFind)
            rbFullRange->setChecked(true);
        else if (watched == grdManSub || watched == edSubNew)
            rbSubRange->setChecked(true);
    } else if (event->type() == QEvent::FocusOut && watched == edShortDesc) {
        leaveShortDesc();
    }
    // The event always goes on to the base class filter and is never consumed here.
    return QDialog::eventFilter(watched, event);
}

void TfrmProductRange::leaveShortDesc()
{
    // Runs on each focus-out of the short name, whether or not it was changed.
    guarded([this] { dmMan->CopyShortDescToSubRanges(); });
}

void TfrmProductRange::groupButton(int which)
{
    DbFieldEdit::refreshAll(this);
    // Any group button points the supplier combo back at the group.
    rbFullRange->setChecked(true);
    showSupplier();
    if (which == RecordNavigator::Insert) {
        enableNames();
        edDescription->setFocus();
    } else if (which == RecordNavigator::Cancel) {
        // The group's edit goes with whatever it handed to its sub-ranges.
        guarded([this] { dmMan->CancelGroupEdit(); });
    }
}

void TfrmProductRange::subButton(int which)
{
    DbFieldEdit::refreshAll(this);
    rbSubRange->setChecked(true);
    showSupplier();
    // edSubNew is visible only while a sub-range is in Insert state, so an insert that did not
    // start leaves focus on the grid.
    if (which == RecordNavigator::Insert && edSubNew->isVisible())
        edSubNew->setFocus();
    else
        grdManSub->setFocus();
}

void TfrmProductRange::showStates()
{
    showState(lblManState, dmMan->qryManWide);
    showState(lblSubState, dmMan->qryManSub);
    edSubNew->setVisible(dmMan->qryManSub.state() == Dataset::State::Insert);
}

void TfrmProductRange::enableNames()
{
    const Dataset &man = dmMan->qryManWide;
    // Names can be edited on a new group, or on one whose CODE is above kLastPriceFileCode: CODE
    // 9000 stays locked, while 9001 can be renamed. With no current row both stay disabled.
    bool on = man.state() == Dataset::State::Insert;
    if (!on && man.isOpen() && man.recNo() >= 0)
        on = man.asInt(QStringLiteral("CODE")) > kLastPriceFileCode;
    edDescription->setEnabled(on);
    edShortDesc->setEnabled(on);
}

void TfrmProductRange::showSupplier()
{
    const Dataset &target = rbFullRange->isChecked() ? dmMan->qryManWide : dmMan->qryManSub;
    const bool hasRow = target.isOpen() && (target.recNo() >= 0 || target.state() == Dataset::State::Insert);
    // With no row, the combo is cleared by an empty key rather than keeping the previous row's
    // supplier.
    dbluSupplier->setKeyValue(hasRow ? target.value(QStringLiteral("SUPDEFAULTID")) : QVariant());
}

void TfrmProductRange::supplierChosen()
{
    Dataset &target = rbFullRange->isChecked() ? dmMan->qryManWide : dmMan->qryManSub;
    // The key is read before the list is touched, because edit emits stateChanged and showSupplier
    // would then reset the combo to the stored value.
    const QVariant key = dbluSupplier->keyValue();
    guarded([&] {
        // With nowhere to store the choice, the combo is reset to the list's value, which undoes
        // the pick.
        if (!target.isOpen() || (target.recNo() < 0 && target.state() != Dataset::State::Insert)) {
            showSupplier();
            return;
        }
        // A browsing row is put in edit first; a row already in edit or insert is written directly
        // and stored when the list is posted.
        if (target.state() == Dataset::State::Browse)
            target.edit();
        target.setValue(QStringLiteral("SUPDEFAULTID"), key);
    });
}

void TfrmProductRange::Search()
{
    // An empty Find reaches here only from the Search button, never from typing.
    dmMan->FindManGroups(edFind->text());
}

void TfrmProductRange::Insert()
{
    // Pending changes in both lists are settled through PostOrCancelAndWrite before the codes are
    // read.
    dmMan->PostOrCancelAndWrite();
    const Dataset &man = dmMan->qryManWide;
    const Dataset &sub = dmMan->qryManSub;
    ID = man.isOpen() && man.recNo() >= 0 ? man.asInt(QStringLiteral("CODE")) : 0;
    // A sub-range counts only under a real group, so ID 0 forces SubId 0. Example: group 9005 with
    // sub-range 3 gives ID 9005 and SubId 3.
    SubId = ID > 0 && sub.isOpen() && sub.recNo() >= 0 ? sub.asInt(QStringLiteral("SUBCODE")) : 0;
    // FClosing stops done from writing a second time.
    FClosing = true;
    accept();
}

void TfrmProductRange::done(int r)
{
    // Any close other than Insert writes pending changes once, inside guarded.
    if (!FClosing) {
        FClosing = true;
        guarded([this] { dmMan->PostOrCancelAndWrite(); });
    }
    // Only an accepted close reports a choice.
    if (r != QDialog::Accepted) {
        ID = 0;
        SubId = 0;
    }
    QDialog::done(r);
}
