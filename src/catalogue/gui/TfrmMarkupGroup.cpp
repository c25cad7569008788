/*
 * Lets the user pick, add or edit a labour or material mark-up group from one of two default
 * lists, opened by the window's own TDataModuleDefaults. The grid and navigator show the list, and
 * the fields beneath mirror the current row through showRow; typed writes user edits back into
 * that row, starting an edit first. Insert posts any pending edit and works out the group's ID,
 * looking a just-stored group up by name when it had no ID yet. It then copies ID, Description,
 * Markup and Rate into public fields and accepts. done keeps or drops an unfinished row on every
 * other close.
 */
#include "TfrmMarkupGroup.h"

#include "CatalogueDelegates.h"
#include "CataloguePickers.h"
#include "DataModuleConnection.h"
#include "DbGrid.h"
#include "Prompts.h"
#include "RecordNavigator.h"
#include "TDataModuleDefaults.h"
#include "VexaCurrEdit.h"
#include "WindowCommon.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Shown by Insert when the current row's description is blank after trimming.
const QString TfrmMarkupGroup::kDescriptionRequired = QStringLiteral("A Desription is requied for the field");

namespace
{

// True while the row has uncommitted changes: an edit of an existing group, or a new one not yet
// posted.
bool editing(const Dataset &ds)
{
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

} // namespace

TfrmMarkupGroup::TfrmMarkupGroup(Kind kind, QWidget *parent)
    : QDialog(parent), FKind(kind), FdmDefaults(std::make_unique<TDataModuleDefaults>())
{
    const bool labour = kind == Kind::Labour;
    setObjectName(labour ? QStringLiteral("frmLabourMarkup") : QStringLiteral("frmMaterialMarkup"));
    setWindowTitle(labour ? QStringLiteral("Labour Rate and Markup Groups") : QStringLiteral("Material Markup Groups"));
    buildWindow();
    // The list is opened inside guarded; showRow, typed and Insert each check isOpen before
    // reading it.
    WindowCommon::guarded([this, labour] {
        if (labour)
            FdmDefaults->OpenDefaultLabour();
        else
            FdmDefaults->OpenDefaultMaterial();
    });
    Dataset &ds = groups();
    ds.setReadOnly(QStringLiteral("ID"));
    ds.setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"));
    ds.setColumnTitle(QStringLiteral("UPLIFT"), QStringLiteral("Markup"));
    ds.setColumnTitle(QStringLiteral("RATE"), QStringLiteral("Rate"));
    grid->setDataset(&ds);
    grid->setStretchField(QStringLiteral("DESCRIPTION"));
    // A quantity delegate goes only on columns the list has, since columnOfField gives a negative
    // number for a missing one.
    for (const char *f : {"UPLIFT", "RATE"})
        if (ds.columnOfField(QLatin1String(f)) >= 0)
            grid->setItemDelegateForColumn(ds.columnOfField(QLatin1String(f)), new QuantityDelegate(grid));
    navigator->setDataset(&ds);
    // Every change of position, state, reload or cell value repaints the fields. A state change
    // also clears the grid's selection while a group is being added.
    connect(&ds, &Dataset::currentChanged, this, [this] { showRow(); });
    connect(&ds, &Dataset::stateChanged, this, [this] {
        showRow();
        markNewGroup();
    });
    connect(&ds, &QAbstractItemModel::modelReset, this, [this] { showRow(); });
    connect(&ds, &QAbstractItemModel::dataChanged, this, [this] { showRow(); });
    showRow();
}

TfrmMarkupGroup::~TfrmMarkupGroup()
{
    Dataset &ds = groups();
    // The list's signals to this window are cut first, so nothing it emits while the data module
    // winds down reaches showRow on half-destroyed widgets.
    ds.disconnect(this);
    // The views go before the list they show; the data module then writes what is left.
    delete grid;
    // Both are children, which the QWidget base would otherwise delete only after the member
    // FdmDefaults has already destroyed the dataset they point at.
    delete navigator;
    grid = nullptr;
    navigator = nullptr;
}

Dataset &TfrmMarkupGroup::groups() const
{
    // Both lists live in FdmDefaults; FKind alone chooses which one every method of the window
    // works on.
    return FKind == Kind::Labour ? FdmDefaults->qryDefaultLabour : FdmDefaults->qryDefaultMaterial;
}

void TfrmMarkupGroup::buildWindow()
{
    const bool labour = FKind == Kind::Labour;
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("grdGroups"));
    grid->setReadOnly(false);
    // A double click chooses the group; typing edits it.
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid->setMinimumSize(labour ? 460 : 380, 260);
    navigator = new RecordNavigator(this);
    navigator->setObjectName(QStringLiteral("navGroups"));

    auto *fields = new QFormLayout;
    edDescription = new QLineEdit(this);
    edDescription->setObjectName(QStringLiteral("edDescription"));
    edDescription->setMaxLength(50);
    fields->addRow(QStringLiteral("Description"), edDescription);
    edMarkup = new TVexaCurrEdit(this);
    edMarkup->setObjectName(QStringLiteral("edMarkup"));
    edMarkup->setFixedWidth(110);
    fields->addRow(QStringLiteral("Markup"), edMarkup);
    if (labour) {
        edRate = new TVexaCurrEdit(this);
        edRate->setObjectName(QStringLiteral("edRate"));
        edRate->setFixedWidth(110);
        fields->addRow(QStringLiteral("Rate"), edRate);
    }

    btnInsert = new QPushButton(QStringLiteral("Insert"), this);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnInsert->setToolTip(QStringLiteral("Enter record on parent form"));
    // As the default button, Insert is triggered by Enter in the description or markup field.
    btnInsert->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    btnHelp = WindowCommon::helpButton(this, labour ? QStringLiteral("720") : QStringLiteral("710"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnInsert);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(navigator);
    layout->addWidget(grid, 1);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // Insert runs inside guarded because it can throw AppError after a store that did not reach
    // the database.
    connect(btnInsert, &QPushButton::clicked, this, [this] { WindowCommon::guarded([this] { Insert(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { WindowCommon::guarded([this] { Insert(); }); });
    connect(navigator, &RecordNavigator::clicked, this, [this](RecordNavigator::Button b) {
        // A new group is typed in the fields beneath the grid.
        if (b == RecordNavigator::Insert)
            edDescription->setFocus();
    });
    // Only user edits are passed on: textEdited, unlike textChanged, is not emitted by the setText
    // and setValue calls in showRow, so showing a row never writes it back.
    connect(edDescription, &QLineEdit::textEdited, this,
            [this](const QString &text) { typed(QStringLiteral("DESCRIPTION"), text); });
    connect(edMarkup, &QLineEdit::textEdited, this,
            [this] { typed(QStringLiteral("UPLIFT"), edMarkup->Value().toVariant()); });
    if (edRate)
        connect(edRate, &QLineEdit::textEdited, this,
                [this] { typed(QStringLiteral("RATE"), edRate->Value().toVariant()); });
}

void TfrmMarkupGroup::showRow()
{
    // FShowing blocks re-entry. typed raises it while it writes a cell, so the dataChanged that
    // write emits does not repaint the field being typed in.
    if (FShowing)
        return;
    FShowing = true;
    const Dataset &ds = groups();
    // A row exists when the list is on a record or holds a new, unposted one; with no row, every
    // field is blanked with an empty QVariant.
    const bool row = ds.isOpen() && (ds.recNo() >= 0 || editing(ds));
    const auto text = [&](const QString &f) { return row ? ds.value(f) : QVariant(); };
    // The description is only replaced when it differs, so a repaint after an unrelated change
    // does not move the caret.
    if (edDescription->text() != text(QStringLiteral("DESCRIPTION")).toString())
        edDescription->setText(text(QStringLiteral("DESCRIPTION")).toString());
    // A numeric field that has focus keeps what the user is typing instead of being overwritten
    // from the row.
    if (!edMarkup->hasFocus())
        edMarkup->setValue(Decimal::fromVariant(text(QStringLiteral("UPLIFT"))));
    if (edRate && !edRate->hasFocus())
        edRate->setValue(Decimal::fromVariant(text(QStringLiteral("RATE"))));
    FShowing = false;
}

void TfrmMarkupGroup::markNewGroup()
{
    // The list shows a new group only once it is stored: until then no other group may look
    // chosen, as if the fields beneath were its own.
    const bool inserting = groups().state() == Dataset::State::Insert;
    if (inserting) {
        grid->selectionModel()->clearCurrentIndex();
        grid->clearSelection();
    }
    edDescription->setPlaceholderText(inserting ? QStringLiteral("New group") : QString());
}

void TfrmMarkupGroup::typed(const QString &field, const QVariant &value)
{
    Dataset &ds = groups();
    // Input made while the list is not open is dropped without a message.
    if (!ds.isOpen())
        return;
    // Raised before the write so that showRow ignores the signals the write itself causes.
    FShowing = true;
    try {
        if (!editing(ds))
            ds.edit(); // starts a new group when the list is empty
        // A refusal from edit or setValue is shown as a message, and the typed text stays in the
        // field.
        ds.setValue(field, value);
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    FShowing = false;
}

int TfrmMarkupGroup::generatedId(const QString &description)
{
    // The newest group of that name, should an older one share it.
    Dataset &ds = groups();
    // Stays 0 when no row carries the description. Example: rows named "Plumbing" with IDs 4 and
    // 12, matched in any case, give 12.
    int id = 0;
    const int saved = ds.recNo();
    // Visits rows from 0 until setRecNo reports no such row, then returns to the saved position.
    for (int r = 0; ds.setRecNo(r); ++r)
        if (ds.asString(QStringLiteral("DESCRIPTION")).compare(description, Qt::CaseInsensitive) == 0)
            id = std::max(id, ds.asInt(QStringLiteral("ID")));
    ds.setRecNo(saved);
    // On a match the list is left on that group, so Insert reads its fields from it.
    if (id > 0)
        ds.locate(QStringLiteral("ID"), id);
    return id;
}

void TfrmMarkupGroup::Insert()
{
    Dataset &ds = groups();
    if (!ds.isOpen())
        return;
    // noted is the ID the row had before posting; a value below 1 marks a new group whose ID the
    // database had not yet given.
    const bool row = ds.recNo() >= 0 || editing(ds);
    const int noted = row ? ds.asInt(QStringLiteral("ID")) : 0;
    const QString description = row ? ds.asString(QStringLiteral("DESCRIPTION")) : QString();
    // A blank name closes the window as cancelled and drops any new row, so the caller gets no
    // group.
    if (description.trimmed().isEmpty()) {
        prompts().error(kDescriptionRequired);
        ds.cancel();
        reject();
        return;
    }
    if (editing(ds)) {
        const bool posted = ds.post();
        // A post that succeeded but left changes cached did not reach the database, so the window
        // is rejected and the apply errors, or a general message, are thrown. A post that failed
        // only rejects.
        if (!posted || ds.hasCachedChanges()) {
            const QStringList errors = ds.lastApplyErrors();
            reject();
            if (posted)
                throw AppError(errors.isEmpty() ? QStringLiteral("Unable to store the group.")
                                                : errors.join(QLatin1Char('\n')));
            return;
        }
    }
    ID = noted < 1 ? generatedId(description) : noted;
    if (noted >= 1)
        ds.locate(QStringLiteral("ID"), noted);
    Description = ds.asString(QStringLiteral("DESCRIPTION"));
    Markup = ds.asDecimal(QStringLiteral("UPLIFT"));
    // Rate stays zero for material groups.
    Rate = FKind == Kind::Labour ? ds.asDecimal(QStringLiteral("RATE")) : Decimal();
    accept();
}

void TfrmMarkupGroup::done(int result)
{
    Dataset &ds = groups();
    // Runs on every close, including Cancel, Escape and the reject calls inside Insert.
    if (editing(ds)) {
        // A group being typed is kept when it has a name, and dropped otherwise.
        if (ds.asString(QStringLiteral("DESCRIPTION")).trimmed().isEmpty())
            ds.cancel();
        else
            WindowCommon::guarded([&ds] { ds.post(); });
    }
    QDialog::done(result);
}

void RegisterMarkupPickers()
{
    // Each picker runs its dialog modally and returns an empty TGroupChoice unless the dialog was
    // closed through Insert, the only place accept is called.
    CataloguePickers::setLabourMarkupPicker([](QWidget *parent) {
        TfrmLabourMarkup f(parent);
        if (f.exec() != QDialog::Accepted)
            return CataloguePickers::TGroupChoice{};
        return CataloguePickers::TGroupChoice{f.ID, f.Description};
    });
    CataloguePickers::setMaterialMarkupPicker([](QWidget *parent) {
        TfrmMaterialMarkup f(parent);
        if (f.exec() != QDialog::Accepted)
            return CataloguePickers::TGroupChoice{};
        return CataloguePickers::TGroupChoice{f.ID, f.Description};
    });
}
