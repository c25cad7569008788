// The Database window's "Kits/Assemblies" page: assemblies found by name, their lines, and
// parts added from the search panel.

#include "TfrmDatabase.h"

#include "AppError.h"
#include "CatalogueDelegates.h"
#include "CatalogueMaintenance.h"
#include "Db.h"
#include "DbGrid.h"
#include "HelpWindow.h"
#include "TDataModuleAssembly.h"
#include "TDataModuleData.h"
#include "TfmDbSearch.h"
#include "TfrmAssDetail.h"
#include "TfrmDbAssemblyNew.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Smallest height in pixels of each splitter pane, and also the floor that sizeKitGrids applies to
// every pane size it computes.
constexpr int kMinimumPane = 40;

// True while the dataset holds an unposted edit or insert. WriteAssemblyChanges must post such an
// edit before it can tell whether cached changes remain.
bool isEditing(const Dataset &ds)
{
    return ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert;
}

} // namespace

// Builds the page: a name search row, a command row, and a vertical splitter. The splitter holds
// the assembly list, the selected assembly's lines and a holder for the kit search panel. It also
// picks the columns and titles both datasets show and connects each button to its handler. The
// widgets land in members that SearchAssemblies and sizeKitGrids read.
QWidget *TfrmDatabase::buildKitsPage()
{
    auto *page = new QWidget(pcMain);
    page->setObjectName(QStringLiteral("tsKits"));

    edAssembly = new QLineEdit(page);
    edAssembly->setObjectName(QStringLiteral("edAssembly"));
    // The same 50-character cap as the Description field of the New Assembly dialog.
    edAssembly->setMaxLength(50);
    auto *label = new QLabel(QStringLiteral("Assembly"), page);
    label->setBuddy(edAssembly);
    btnAssSearch = new QPushButton(QStringLiteral("Search"), page);
    btnAssNew = new QPushButton(QStringLiteral("New"), page);
    btnAssCopy = new QPushButton(QStringLiteral("Copy"), page);
    btnAssDelete = new QPushButton(QStringLiteral("Del Ass"), page);
    btnItemDelete = new QPushButton(QStringLiteral("Del Item"), page);
    btnItemEdit = new QPushButton(QStringLiteral("Edit Item"), page);
    btnAssRename = new QPushButton(QStringLiteral("Rename"), page);
    btnAssHelp = new QPushButton(QStringLiteral("Help"), page);
    btnAssVideo = new QToolButton(page);
    btnAssVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnAssVideo->setToolTip(QStringLiteral("Tutorial - Creating kits"));

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edAssembly, 1);
    row->addWidget(btnAssSearch);
    auto *commands = new QHBoxLayout;
    // Command buttons from left to right in this order; the stretch then pushes Help and the video
    // button to the far right.
    for (QWidget *b : std::initializer_list<QWidget *>{btnAssNew, btnAssCopy, btnAssDelete, btnItemDelete,
                                                        btnItemEdit, btnAssRename})
        commands->addWidget(b);
    commands->addStretch(1);
    commands->addWidget(btnAssHelp);
    commands->addWidget(btnAssVideo);

    // Visible fields and titles are set on the datasets themselves; the grids below show the
    // columns these datasets expose.
    Dataset &ass = FdmAssembly->qryAss;
    ass.setVisibleFields({QStringLiteral("NAME"), QStringLiteral("UOM")});
    ass.setColumnTitle(QStringLiteral("NAME"), QStringLiteral("Description"));
    ass.setColumnTitle(QStringLiteral("UOM"), QStringLiteral("Uom"));
    Dataset &detail = FdmAssembly->qryAssDetail;
    detail.setVisibleFields({QStringLiteral("DESCRIPTION"), QStringLiteral("QTY"), QStringLiteral("FIT")});
    detail.setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Assembly Items"));
    detail.setColumnTitle(QStringLiteral("QTY"), QStringLiteral("Qty"));
    detail.setColumnTitle(QStringLiteral("FIT"), QStringLiteral("Labour"));

    splKits = new QSplitter(Qt::Vertical, page);
    splKits->setObjectName(QStringLiteral("splKits"));
    // With collapsing off and each pane given kMinimumPane as its minimum height, no pane can be
    // dragged shut.
    splKits->setChildrenCollapsible(false);
    grdAssemblies = new DbGrid(splKits);
    grdAssemblies->setObjectName(QStringLiteral("grdAssemblies"));
    grdAssemblies->setDataset(&ass);
    grdAssemblies->setStretchField(QStringLiteral("NAME"));
    grdAssDetail = new DbGrid(splKits);
    grdAssDetail->setObjectName(QStringLiteral("grdAssDetail"));
    grdAssDetail->setDataset(&detail);
    grdAssDetail->setStretchField(QStringLiteral("DESCRIPTION"));
    // Quantities and times are typed in the grid; a double-click opens the line dialog.
    grdAssDetail->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The third pane is an empty holder. Its zero-margin layout is kept in m_kitSearchLayout so
    // the search panel can sit in it edge to edge.
    pnlKitSearch = new QWidget(splKits);
    pnlKitSearch->setObjectName(QStringLiteral("pnlKitSearch"));
    m_kitSearchLayout = new QVBoxLayout(pnlKitSearch);
    m_kitSearchLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : std::initializer_list<QWidget *>{grdAssemblies, grdAssDetail, pnlKitSearch}) {
        w->setMinimumHeight(kMinimumPane);
        splKits->addWidget(w);
    }
    // Only the search pane (index 2) stretches, so height gained by resizing the window goes to it
    // while both grids keep theirs.
    splKits->setStretchFactor(2, 1);

    // Both delegates are parented to this window, so they outlive any reset of the lines dataset
    // and can be placed again afterwards.
    auto *fit = new FitTimeDelegate(*FdmData, true, this);
    auto *qty = new QuantityDelegate(this);
    // A reset can move columns, so this first clears every column's delegate, then looks FIT and
    // QTY up again and places the two delegates there. A field the dataset lacks gives column -1
    // and gets no delegate. It runs once now and again after each modelReset of the lines.
    const auto placeDelegates = [this, fit, qty] {
        for (int c = 0; c < grdAssDetail->model()->columnCount(); ++c)
            grdAssDetail->setItemDelegateForColumn(c, nullptr);
        const Dataset &d = FdmAssembly->qryAssDetail;
        if (d.columnOfField(QStringLiteral("FIT")) >= 0)
            grdAssDetail->setItemDelegateForColumn(d.columnOfField(QStringLiteral("FIT")), fit);
        if (d.columnOfField(QStringLiteral("QTY")) >= 0)
            grdAssDetail->setItemDelegateForColumn(d.columnOfField(QStringLiteral("QTY")), qty);
    };
    connect(&detail, &QAbstractItemModel::modelReset, this, placeDelegates);
    placeDelegates();

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addLayout(commands);
    layout->addWidget(splKits, 1);

    // Every keystroke in the name box reruns the search, which writes pending edits before
    // reselecting.
    connect(edAssembly, &QLineEdit::textChanged, this, [this] { SearchAssemblies(); });
    connect(btnAssSearch, &QPushButton::clicked, this, [this] { SearchAssemblies(); });
    connect(btnAssNew, &QPushButton::clicked, this, [this] { btnAssNewClick(); });
    connect(btnAssCopy, &QPushButton::clicked, this, [this] { btnAssCopyClick(); });
    connect(btnAssDelete, &QPushButton::clicked, this, [this] { btnAssDeleteClick(); });
    connect(btnItemDelete, &QPushButton::clicked, this, [this] { btnItemDeleteClick(); });
    connect(btnItemEdit, &QPushButton::clicked, this, [this] { btnItemEditClick(); });
    connect(btnAssRename, &QPushButton::clicked, this, [this] { btnAssRenameClick(); });
    // Uses the owner's help hook when one is set. Otherwise it opens a separate top-level help
    // window on the Help folder beside the executable, at the Assembly keyword, and the window is
    // deleted when closed.
    connect(btnAssHelp, &QPushButton::clicked, this, [this] {
        if (showHelpKeyword) {
            showHelpKeyword(QStringLiteral("Assembly"));
            return;
        }
        auto *help = new HelpWindow(QCoreApplication::applicationDirPath() + QStringLiteral("/Help"), this);
        help->setWindowFlag(Qt::Window);
        help->setAttribute(Qt::WA_DeleteOnClose);
        help->showKeyword(QStringLiteral("Assembly"));
    });
    connect(btnAssVideo, &QToolButton::clicked, this, [this] { video(FEstVideos.CreateKit); });
    connect(grdAssDetail, &QAbstractItemView::doubleClicked, this, [this] { btnItemEditClick(); });
    // The window's own eventFilter receives the assembly grid's events.
    grdAssemblies->installEventFilter(this);
    return page;
}

// Gives both grids a third of the window height less 180 pixels, at least kMinimumPane, and gives
// the search pane the rest of the splitter. Example: a window 780 high with a splitter of 600
// gives each = 200 and panes of 200, 200, 200. A window 300 high gives each = max(40, 40) = 40. A
// splitter under 120 pixels is counted as 120, and the max keeps the third pane at 40 or more.
void TfrmDatabase::sizeKitGrids()
{
    // Nothing to size until buildKitsPage has created the splitter.
    if (!splKits)
        return;
    const int each = std::max(kMinimumPane, (height() - 180) / 3);
    const int total = std::max(splKits->height(), 3 * kMinimumPane);
    splKits->setSizes({each, each, std::max(kMinimumPane, total - 2 * each)});
}

// Writes pending assembly and line edits first, then reselects assemblies with the name box's
// text. An AppError from either step is shown, not passed on.
void TfrmDatabase::SearchAssemblies()
{
    try {
        WriteAssemblyChanges();
        FdmAssembly->SelectAssemblies(edAssembly->text());
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Works on the assembly list and then its lines. A closed dataset is skipped, an open edit is
// posted, and any remaining cached changes are applied in one Db::writeStep and then committed in
// the cache. If applyUpdates returns more than zero, that becomes a DbError carrying the dataset's
// apply errors joined by carriage returns. The error skips commitUpdates and leaves the loop, so a
// failure on the list leaves the lines unwritten. The error is shown in the catch below.
void TfrmDatabase::WriteAssemblyChanges()
{
    TDataModuleAssembly &a = *FdmAssembly;
    try {
        for (Dataset *ds : {&a.qryAss, &a.qryAssDetail}) {
            if (!ds->isOpen())
                continue;
            if (isEditing(*ds))
                ds->post();
            if (!ds->hasCachedChanges())
                continue;
            Db::writeStep([ds] {
                if (ds->applyUpdates(-1) > 0)
                    throw DbError(ds->lastApplyErrors().join(QStringLiteral("\r")));
            });
            ds->commitUpdates();
        }
    } catch (const AppError &e) {
        // What the database refused stays in the list, to be written or dropped later.
        prompts().error(e.message());
    }
}

// Writes pending edits, then closes and reopens the assembly list and returns to the row that was
// current, found by NAME. A list with no current row reopens without moving, and a closed list is
// left alone.
void TfrmDatabase::leaveAssemblyGrid()
{
    Dataset &ass = FdmAssembly->qryAss;
    if (!ass.isOpen())
        return;
    WriteAssemblyChanges();
    // Read before close, since the current row is gone once the dataset closes.
    const QString name = ass.recNo() >= 0 ? ass.asString(QStringLiteral("NAME")) : QString();
    try {
        ass.close();
        ass.open();
        if (!name.isEmpty())
            ass.locate(QStringLiteral("NAME"), name);
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Returns the ID of the selected assembly, or an invalid QVariant when the list is closed or has
// no current row. Every caller checks isValid or maps the invalid case to 0.
static QVariant currentAssemblyId(const Dataset &ass)
{
    if (!ass.isOpen() || ass.recNo() < 0)
        return QVariant();
    return ass.value(QStringLiteral("ID"));
}

// Asks for a name and unit, writes pending edits and inserts the assembly, then reselects the list
// and moves to the new name. Cancel leaves everything untouched.
void TfrmDatabase::btnAssNewClick()
{
    TfrmDbAssemblyNew dlg(this);
    dlg.showTutorial = [this] { video(FEstVideos.CreateKit); };
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString name = dlg.Name().trimmed();
    // A name of spaces only would be an assembly nobody can find by name.
    if (name.isEmpty())
        return;
    // The insert and the reload are separate tries, so the list is still reselected and searched
    // after a failed insert.
    try {
        WriteAssemblyChanges();
        InsertAssembly(name, dlg.Uom());
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
    try {
        // The empty search text here replaces whatever the name box filtered on. The locate then
        // matches the new name case-insensitively and as a partial key.
        FdmAssembly->SelectAssemblies(QString());
        FdmAssembly->qryAss.locate(QStringLiteral("NAME"), name,
                                   Dataset::LocateOption::CaseInsensitive | Dataset::LocateOption::PartialKey);
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Writes pending edits, asks for the copy's name and copies the current assembly under it with
// SPCOPYASSEMBLY. It passes 0 as the id when no assembly is current. The list is then reopened and
// positioned on the new name exactly as typed, untrimmed.
void TfrmDatabase::btnAssCopyClick()
{
    WriteAssemblyChanges();
    const std::optional<QString> name = prompts().inputText(QStringLiteral("Copy Assembly"), QStringLiteral("Save As:"));
    if (!name)
        return;
    Dataset &ass = FdmAssembly->qryAss;
    const QVariant id = currentAssemblyId(ass);
    // A refused copy (no name, a name taken) is rolled back without a word.
    FdmAssembly->SPCOPYASSEMBLY(id.isValid() ? id.toInt() : 0, *name);
    try {
        ass.close();
        ass.open();
        ass.locate(QStringLiteral("NAME"), *name);
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Needs a current assembly and the user's yes. A failed delete shows a fixed message instead of
// the error text, and the list is refreshed either way.
void TfrmDatabase::btnAssDeleteClick()
{
    Dataset &ass = FdmAssembly->qryAss;
    const QVariant id = currentAssemblyId(ass);
    if (!id.isValid())
        return;
    if (!prompts().yes(QStringLiteral("Are you sure you want to Delete this assembly")))
        return;
    try {
        WriteAssemblyChanges();
        DeleteAssembly(id.toInt());
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable to Delete assembly"));
    }
    try {
        ass.refresh();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Cancel or a blank answer leaves the assembly alone, and the new name is stored trimmed. Any
// AppError from writing or renaming is reported as a likely duplicate name, and the list is
// refreshed whatever happened.
void TfrmDatabase::btnAssRenameClick()
{
    Dataset &ass = FdmAssembly->qryAss;
    const QVariant id = currentAssemblyId(ass);
    if (!id.isValid())
        return;
    const std::optional<QString> answer =
        prompts().inputText(QStringLiteral("Rename"), QStringLiteral("Enter Replacement Assembly Name"));
    if (!answer || answer->trimmed().isEmpty())
        return;
    try {
        WriteAssemblyChanges();
        RenameAssembly(id.toInt(), answer->trimmed());
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable to Rename assembly - Check it does not already exist"));
    }
    try {
        ass.refresh();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Needs a current line. The lines are reloaded even when the delete fails.
void TfrmDatabase::btnItemDeleteClick()
{
    Dataset &lines = FdmAssembly->qryAssDetail;
    if (!lines.isOpen() || lines.recNo() < 0)
        return;
    try {
        WriteAssemblyChanges();
        FdmAssembly->DeleteAssemblyItem();
    } catch (const AppError &) {
        // "Unable to Delete selected assembly Item" has been shown.
    }
    try {
        FdmAssembly->RefreshAssemblyDetail();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

// Needs a current line. Pending grid edits are posted and written before the dialog opens on the
// same assembly data module. The dialog's help requests go to this window's helpTopic.
void TfrmDatabase::btnItemEditClick()
{
    Dataset &lines = FdmAssembly->qryAssDetail;
    if (!lines.isOpen() || lines.recNo() < 0)
        return;
    WriteAssemblyChanges();
    TfrmAssDetail dlg(*FdmAssembly, this);
    dlg.showHelp = [this](int topic) { helpTopic(topic); };
    dlg.exec();
}

// Adds the current part of the search list as a line of the selected assembly, passing its UN,
// FIT1, COMTIME and MAINTTIME. With no current part it does nothing. With no selected assembly it
// shows the same message a failed insert gives.
void TfrmDatabase::AddPartToAssembly()
{
    Dataset &parts = FdmData->qryPart;
    if (!hasCurrentPart())
        return;
    if (!currentAssemblyId(FdmAssembly->qryAss).isValid()) {
        prompts().error(QStringLiteral("Unable to Insert selected Item to this assembly"));
        return;
    }
    try {
        WriteAssemblyChanges();
        FdmAssembly->InsertAssemblyItem(parts.asString(QStringLiteral("UN")), parts.asDouble(QStringLiteral("FIT1")),
                                        parts.asDouble(QStringLiteral("COMTIME")),
                                        parts.asDouble(QStringLiteral("MAINTTIME")));
    } catch (const AppError &) {
        // "Unable to Insert selected Item to this assembly" has been shown.
    }
}
