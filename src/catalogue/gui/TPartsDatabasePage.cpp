/*
 * Builds the parts page: a grid over the module's part query with a move-only navigator, and a
 * search panel whose values feed the module's part search. The range and sub range pickers read
 * the module's two manufacturer queries, and the page keeps those queries positioned on what the
 * pickers show before each search. Typing a code, choosing from a list or right-clicking a list
 * can start a search at once; Enter or a double-click only emits pickRequested for the owner. Most
 * of that behaviour runs through the event filter, which is installed on the grid, the three text
 * fields and both lists.
 */
#include "TPartsDatabasePage.h"

#include "AppError.h"
#include "CatalogueDelegates.h"
#include "DbGrid.h"
#include "GridPickHint.h"
#include "DbLookupCombo.h"
#include "Prompts.h"
#include "RecordNavigator.h"
#include "TDataModuleData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// Puts the widgets side by side in a row with no margins; the trailing stretch packs them to the
// left. The row is a child of parent, which owns it.
QWidget *row(QWidget *parent, std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    l->addStretch(1);
    return w;
}

} // namespace

TPartsDatabasePage::TPartsDatabasePage(TDataModuleData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("PartsDatabasePage"));
    // Columns, titles and the cost format are set on the module's query itself, not on the grid,
    // so whatever the query shows here comes from these calls.
    Dataset &parts = m_data.qryPart;
    parts.setVisibleFields({QStringLiteral("CATALOGUE"), QStringLiteral("MANDESC"), QStringLiteral("DESCRIPTION"),
                            QStringLiteral("NET2"), QStringLiteral("FIT1"), QStringLiteral("TOM")});
    parts.setColumnTitle(QStringLiteral("CATALOGUE"), QStringLiteral("Code"));
    parts.setColumnTitle(QStringLiteral("MANDESC"), QStringLiteral("Range"));
    parts.setColumnTitle(QStringLiteral("NET2"), QStringLiteral("Cost"));
    parts.setColumnTitle(QStringLiteral("TOM"), QStringLiteral("Uom"));
    // The pattern asks for grouped thousands and three decimals in the Cost column.
    parts.setDisplayFormat(QStringLiteral("NET2"), QStringLiteral("#,##0.000"));

    m_grid = new DbGrid(this);
    m_grid->setObjectName(QStringLiteral("GridParts"));
    m_grid->setDataset(&parts);
    m_grid->setStretchField(QStringLiteral("DESCRIPTION"));
    // The delegate is created once and owned by the page; placeFitColumn decides which column it
    // draws.
    m_fitDelegate = new FitTimeDelegate(m_data, false, this);
    m_grid->installEventFilter(this);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { emit pickRequested(); });
    new GridPickHint(m_grid);
    // Removes the delegate from every column, then puts it back on whatever column FIT1 now has.
    // After a reset the columns may move, and a delegate left on its old index would draw some
    // other field as a time. If FIT1 is not shown, no column gets it.
    const auto placeFitColumn = [this] {
        for (int c = 0; c < m_grid->model()->columnCount(); ++c)
            m_grid->setItemDelegateForColumn(c, nullptr);
        const int fit = m_data.qryPart.columnOfField(QStringLiteral("FIT1"));
        if (fit >= 0)
            m_grid->setItemDelegateForColumn(fit, m_fitDelegate);
    };
    // Runs again after every reset of the part query, so the delegate follows FIT1.
    connect(&parts, &QAbstractItemModel::modelReset, this, placeFitColumn);
    // Covers the columns the query already has, which no reset has reported yet.
    placeFitColumn();

    m_navigator = new RecordNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navParts"));
    m_navigator->setVisibleButtons(RecordNavigator::Moves);
    m_navigator->setDataset(&parts);

    // The search panel.
    auto *panel = new QGroupBox(this);
    panel->setObjectName(QStringLiteral("pnlSearch"));
    auto *form = new QFormLayout(panel);

    m_edItemCode = new QLineEdit(panel);
    m_edItemCode->setObjectName(QStringLiteral("edItemCode"));
    m_rbContains = new QRadioButton(QStringLiteral("Contains"), panel);
    m_rbStartsWith = new QRadioButton(QStringLiteral("Starts With"), panel);
    // Both buttons are in one exclusive group, so one of them is always checked, and Starts With
    // is the default.
    m_rbStartsWith->setChecked(true);
    auto *codeMatch = new QButtonGroup(panel);
    codeMatch->addButton(m_rbContains);
    codeMatch->addButton(m_rbStartsWith);
    auto *codeLabel = new QLabel(QStringLiteral("&Item Code:"), panel);
    codeLabel->setBuddy(m_edItemCode);
    form->addRow(codeLabel, row(panel, {m_edItemCode, m_rbContains, m_rbStartsWith}));

    m_edDescHas = new QLineEdit(panel);
    m_edDescHas->setObjectName(QStringLiteral("edDescHas"));
    form->addRow(QStringLiteral("Desc Has:"), m_edDescHas);
    m_edOr = new QLineEdit(panel);
    m_edOr->setObjectName(QStringLiteral("edOr"));
    form->addRow(QStringLiteral("OR:"), m_edOr);

    m_dbluRange = new DbLookupCombo(panel);
    m_dbluRange->setObjectName(QStringLiteral("dbluRange"));
    m_dbluRange->setSource(&m_data.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    form->addRow(QStringLiteral("Range:"), m_dbluRange);
    m_dbluSubRange = new DbLookupCombo(panel);
    m_dbluSubRange->setObjectName(QStringLiteral("dbluSubRange"));
    m_dbluSubRange->setSource(&m_data.qryManSub, QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
    form->addRow(QStringLiteral("Sub Range:"), m_dbluSubRange);

    m_cbFavorites = new QCheckBox(QStringLiteral("Favorities Only"), panel);
    m_cbHidePOA = new QCheckBox(QStringLiteral("Hide POA"), panel);
    m_cbUseAgreedPrice = new QCheckBox(QStringLiteral("Use Agreed Price"), panel);
    m_cbAgreedOnly = new QCheckBox(QStringLiteral("Agreed Only"), panel);
    form->addRow(QString(), row(panel, {m_cbFavorites, m_cbHidePOA}));
    form->addRow(QString(), row(panel, {m_cbUseAgreedPrice, m_cbAgreedOnly}));

    m_rbOrderCost = new QRadioButton(QStringLiteral("Cost"), panel);
    m_rbOrderMan = new QRadioButton(QStringLiteral("Man"), panel);
    // setChecked does not emit clicked, so the handlers below do not run here, and Hide POA starts
    // unchecked although Man is the default order.
    m_rbOrderMan->setChecked(true);
    auto *order = new QButtonGroup(panel);
    order->addButton(m_rbOrderCost);
    order->addButton(m_rbOrderMan);
    form->addRow(QStringLiteral("Order By:"), row(panel, {m_rbOrderCost, m_rbOrderMan}));

    m_btnSearch = new QPushButton(QStringLiteral("Search"), panel);
    m_btnClear = new QPushButton(QStringLiteral("Clear"), panel);
    m_btnHelp = new QPushButton(QStringLiteral("Help"), panel);
    form->addRow(QString(), row(panel, {m_btnSearch, m_btnClear, m_btnHelp}));

    auto *left = new QVBoxLayout;
    left->addWidget(m_grid, 1);
    left->addWidget(m_navigator);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(panel, 0, Qt::AlignTop);

    // Behaviour.
    connect(m_edItemCode, &QLineEdit::textChanged, this, [this] {
        // Only the code field searches as the user types; the two description fields are read only
        // when a search runs for some other reason.
        if (m_autoSearch)
            Search();
    });
    // Enter in any of the three text fields asks for the current part to be picked; it does not
    // start a search.
    for (QLineEdit *e : {m_edItemCode, m_edDescHas, m_edOr}) {
        connect(e, &QLineEdit::returnPressed, this, [this] { emit pickRequested(); });
        // The filter lets a right click empty the field.
        e->installEventFilter(this);
    }
    // The filter handles focus, key releases and right clicks on the lists; closing a list's
    // pop-up counts as a choice.
    for (DbLookupCombo *c : {m_dbluRange, m_dbluSubRange}) {
        c->installEventFilter(this);
        connect(c, &DbLookupCombo::closeUp, this, [this, c] { chosen(c); });
    }
    // A click on an order button also sets Hide POA: Man checks it and Cost clears it. The user
    // can still change the box afterwards.
    connect(m_rbOrderMan, &QRadioButton::clicked, this, [this] { m_cbHidePOA->setChecked(true); });
    connect(m_rbOrderCost, &QRadioButton::clicked, this, [this] { m_cbHidePOA->setChecked(false); });
    connect(m_btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(m_btnClear, &QPushButton::clicked, this, [this] { Clear(); });
    // The help topic number goes to the owner, which decides how to show it.
    connect(m_btnHelp, &QPushButton::clicked, this, [this] { emit helpRequested(813); });
}

// The group query is selected again each time, while the sub query is only opened when it is
// closed. A picker with nothing chosen leaves its query where it was.
void TPartsDatabasePage::positionLists()
{
    if (m_dbluRange->currentIndex() >= 0) {
        m_data.doSelect_ManGroup();
        m_data.qryManWide.locate(QStringLiteral("CODE"), m_dbluRange->keyValue());
    }
    if (m_dbluSubRange->currentIndex() >= 0) {
        if (!m_data.qryManSub.isOpen())
            m_data.doSelect_ManRange();
        m_data.qryManSub.locate(QStringLiteral("SUBCODE"), m_dbluSubRange->keyValue());
    }
}

// Any AppError from positioning or from the search itself ends in an error box. Other exceptions
// pass to the caller.
void TPartsDatabasePage::Search()
{
    try {
        positionLists();
        // The two empty strings fill the arguments after the sub range, and Hide POA is passed as
        // the panel shows it.
        m_data.doPartSearchfm(m_edItemCode->text(), m_edDescHas->text(), m_edOr->text(), m_dbluRange->currentText(),
                              m_dbluSubRange->currentText(), QString(), QString(), m_rbStartsWith->isChecked(),
                              m_rbOrderMan->isChecked(), m_cbFavorites->isChecked(), m_cbHidePOA->isChecked(),
                              m_cbAgreedOnly->isChecked());
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TPartsDatabasePage::Clear()
{
    // The code field is cleared last. Its textChanged then starts a search when auto search is on,
    // and by then the lists and descriptions are already empty. If the code was already empty,
    // nothing changes and no search runs.
    m_dbluSubRange->clearValue();
    m_dbluRange->clearValue();
    m_edDescHas->clear();
    m_edOr->clear();
    m_edItemCode->clear();
}

void TPartsDatabasePage::rangeEntered()
{
    // A sub range belongs to the range that was chosen before, so entering Range drops it.
    m_dbluSubRange->clearValue();
}

void TPartsDatabasePage::subRangeEntered()
{
    // Without a range there is no sub range list to load, so the user is told and sent back.
    if (m_dbluRange->currentIndex() < 0) {
        prompts().information(QStringLiteral("Select Manufacturer Group First"));
        // Back to the range list once this focus change has settled.
        QTimer::singleShot(0, m_dbluRange, [this] { m_dbluRange->setFocus(Qt::OtherFocusReason); });
        return;
    }
    // The group query must sit on the chosen range before doSelect_ManRange reloads the sub
    // ranges.
    try {
        m_data.doSelect_ManGroup();
        m_data.qryManWide.locate(QStringLiteral("CODE"), m_dbluRange->keyValue());
        m_data.doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TPartsDatabasePage::chosen(DbLookupCombo *combo)
{
    // A list closed with nothing chosen does nothing.
    if (combo->currentIndex() < 0)
        return;
    try {
        // A range choice reloads and positions the group query; a sub range choice only moves
        // within the list already loaded.
        if (combo == m_dbluRange) {
            m_data.doSelect_ManGroup();
            m_data.qryManWide.locate(QStringLiteral("CODE"), combo->keyValue());
        } else {
            m_data.qryManSub.locate(QStringLiteral("SUBCODE"), combo->keyValue());
        }
    } catch (const AppError &e) {
        prompts().error(e.message());
        // When positioning fails, no search follows.
        return;
    }
    // A range alone narrows a code list in maker order; a description search waits for Search.
    if (m_autoSearch && m_edDescHas->text().isEmpty() && m_edOr->text().isEmpty() && m_rbOrderMan->isChecked() &&
        m_rbStartsWith->isChecked())
        Search();
}

// The filter handles Enter on the grid, key releases, focus and right clicks on the lists, and
// right clicks on the text fields.
bool TPartsDatabasePage::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == m_grid) {
            // The Enter is consumed so the grid does not act on it as well.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit pickRequested();
                return true;
            }
        }
        break;
    case QEvent::KeyRelease:
        if (watched == m_dbluRange || watched == m_dbluSubRange) {
            auto *combo = static_cast<DbLookupCombo *>(watched);
            const auto *key = static_cast<QKeyEvent *>(event);
            // Keys that only move the focus or hold a modifier choose nothing.
            const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                               key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                               key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
            // A key release on a list that has a choice, such as an arrow key stepping through it,
            // counts as choosing again. Auto-repeat releases are skipped so a held key does not
            // choose on every repeat.
            if (combo->currentIndex() >= 0 && !key->isAutoRepeat() && !moves)
                chosen(combo);
        }
        break;
    // Every focus arrival counts as entering, whatever its reason.
    case QEvent::FocusIn:
        if (watched == m_dbluRange)
            rangeEntered();
        else if (watched == m_dbluSubRange)
            subRangeEntered();
        break;
    case QEvent::ContextMenu:
        // A right click clears.
        if (watched == m_dbluRange) {
            // Clearing the range also clears its sub range. The search runs whether or not auto
            // search is on.
            m_dbluSubRange->clearValue();
            m_dbluRange->clearValue();
            Search();
            // Returning true keeps the context menu from opening.
            return true;
        }
        if (watched == m_dbluSubRange) {
            m_dbluSubRange->clearValue();
            Search();
            return true;
        }
        // Clearing the code field still emits textChanged, so with auto search on, the search runs
        // again.
        if (watched == m_edItemCode || watched == m_edDescHas || watched == m_edOr) {
            static_cast<QLineEdit *>(watched)->clear();
            return true;
        }
        break;
    default:
        break;
    }
    // Every other event goes to the base class.
    return QWidget::eventFilter(watched, event);
}
