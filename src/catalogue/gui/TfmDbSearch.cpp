/*
 * A compact part search panel: code, two description texts, range and sub range lists above a part
 * grid. Nothing searches until bind gives it the data module. Each search first runs the owner's
 * beforeSearch hook, which can cancel it by throwing AbortOperation. The code field searches on
 * every change, while a list choice searches only when automaticSearchAllowed agrees. Enter or a
 * double-click emits partChosen, Enter in the code field emits codeEntered, and the favourites,
 * agreed and order options stay hidden at their defaults.
 */
#include "TfmDbSearch.h"

#include "AppError.h"
#include "CatalogueDelegates.h"
#include "DbGrid.h"
#include "DbLookupCombo.h"
#include "DbFieldLinks.h"
#include "Prompts.h"
#include "TDataModuleData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TfmDbSearch::TfmDbSearch(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmDbSearch"));

    edItemCode = new QLineEdit(this);
    edItemCode->setObjectName(QStringLiteral("edItemCode"));
    edItemCode->setValidator(new UpperCaseValidator(edItemCode));
    // At most 35 characters can be typed as a code.
    edItemCode->setMaxLength(35);
    rbStartsWith = new QRadioButton(QStringLiteral("Starts With"), this);
    rbContains = new QRadioButton(QStringLiteral("Contains"), this);
    rbStartsWith->setChecked(true);
    auto *codeMatch = new QButtonGroup(this);
    codeMatch->addButton(rbStartsWith);
    codeMatch->addButton(rbContains);

    edDescHas = new QLineEdit(this);
    edDescHas->setObjectName(QStringLiteral("edDescHas"));
    edDescHas->setToolTip(QStringLiteral("Description MUST contain ALL the text entered here"));
    edOr = new QLineEdit(this);
    edOr->setObjectName(QStringLiteral("edOr"));
    edOr->setToolTip(QStringLiteral("Description MUST contain AT LEAST ONE of the texts entered here"));

    dbluRange = new DbLookupCombo(this);
    dbluRange->setObjectName(QStringLiteral("dbluRange"));
    dbluRange->setToolTip(QStringLiteral("Select Manufacturer"));
    dbluRange->setMaxVisibleItems(20);
    dbluRange->setMinimumContentsLength(10);
    dbluSubRange = new DbLookupCombo(this);
    dbluSubRange->setObjectName(QStringLiteral("dbluSubRange"));
    dbluSubRange->setToolTip(QStringLiteral("Select Manufacturers Range"));
    dbluSubRange->setMaxVisibleItems(20);
    dbluSubRange->setMinimumContentsLength(10);

    btnSearch = new QPushButton(QStringLiteral("Search"), this);
    btnSearch->setToolTip(QStringLiteral("Search database based on criteria entered in options"));
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClear->setToolTip(QStringLiteral("Clear all selection criteria"));
    btnHelp = new QPushButton(QStringLiteral("Help"), this);
    btnHelp->setToolTip(QStringLiteral("Show Help"));
    btnVideo = new QToolButton(this);
    btnVideo->setObjectName(QStringLiteral("btnVideo"));
    btnVideo->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    btnVideo->setToolTip(QStringLiteral("Run tutorial"));

    // Options the panel carries but does not offer: they keep their defaults.
    cbFavorites = new QCheckBox(QStringLiteral("Favorities Only"), this);
    cbAgreedOnly = new QCheckBox(QStringLiteral("Agreed Only"), this);
    cbUseAgreedPrice = new QCheckBox(QStringLiteral("Use Agreed Price"), this);
    rbOrderCost = new QRadioButton(QStringLiteral("Cost"), this);
    rbOrderRange = new QRadioButton(QStringLiteral("Range"), this);
    rbOrderRange->setChecked(true);
    auto *order = new QButtonGroup(this);
    order->addButton(rbOrderCost);
    order->addButton(rbOrderRange);
    // Hidden and disabled, so Search always reads favourites and agreed-only as false and the
    // order as Range.
    for (QWidget *w : std::initializer_list<QWidget *>{cbFavorites, cbAgreedOnly, cbUseAgreedPrice, rbOrderCost,
                                                        rbOrderRange}) {
        w->setEnabled(false);
        w->hide();
    }

    grdParts = new DbGrid(this);
    grdParts->setObjectName(QStringLiteral("grdParts"));
    grdParts->setToolTip(QStringLiteral("F2 to select"));

    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    auto *texts = new QHBoxLayout;
    texts->addWidget(label(QStringLiteral("Item Code"), edItemCode));
    texts->addWidget(edItemCode, 3);
    texts->addWidget(rbStartsWith);
    texts->addWidget(rbContains);
    texts->addSpacing(8);
    texts->addWidget(label(QStringLiteral("Desc Has"), edDescHas));
    texts->addWidget(edDescHas, 4);
    texts->addWidget(label(QStringLiteral("OR"), edOr));
    texts->addWidget(edOr, 3);
    auto *lists = new QHBoxLayout;
    lists->addWidget(label(QStringLiteral("Range"), dbluRange));
    lists->addWidget(dbluRange, 3);
    lists->addWidget(label(QStringLiteral("Sub Range"), dbluSubRange));
    lists->addWidget(dbluSubRange, 3);
    lists->addStretch(1);
    for (QWidget *b : std::initializer_list<QWidget *>{btnSearch, btnClear, btnHelp, btnVideo})
        lists->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(texts);
    layout->addLayout(lists);
    layout->addWidget(grdParts, 1);

    // Every change searches, with no auto-search switch; Clear and a right click block this signal
    // so that emptying the field does not search.
    connect(edItemCode, &QLineEdit::textChanged, this, [this] { Search(); });
    connect(edItemCode, &QLineEdit::returnPressed, this, [this] { emit codeEntered(); });
    for (QLineEdit *e : {edDescHas, edOr})
        connect(e, &QLineEdit::returnPressed, this, [this] { emit partChosen(); });
    // One filter serves the text fields, the lists and the grid.
    for (QWidget *w : std::initializer_list<QWidget *>{edItemCode, edDescHas, edOr, dbluRange, dbluSubRange, grdParts})
        w->installEventFilter(this);
    // Closing a list's pop-up is handled like a key release in the list.
    for (DbLookupCombo *c : {dbluRange, dbluSubRange})
        connect(c, &DbLookupCombo::closeUp, this, [this, c] { listClosed(c); });
    connect(grdParts, &QAbstractItemView::doubleClicked, this, [this] { emit partChosen(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { Clear(); });
    // Help topic 810 goes to the owner only if showHelp is set.
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (showHelp)
            showHelp(810);
    });
    connect(btnVideo, &QToolButton::clicked, this, [this] {
        if (showTutorial)
            showTutorial();
    });
}

// Must run before Search does anything. The columns, titles and format are set on the module's
// part query itself, and the grid, delegate and pickers are bound to that same module.
void TfmDbSearch::bind(TDataModuleData &data)
{
    m_data = &data;
    Dataset &parts = data.qryPart;
    parts.setVisibleFields({QStringLiteral("MANDESC"), QStringLiteral("CATALOGUE"), QStringLiteral("DESCRIPTION"),
                            QStringLiteral("TOM"), QStringLiteral("NET2"), QStringLiteral("FIT1")});
    parts.setColumnTitle(QStringLiteral("MANDESC"), QStringLiteral("Range"));
    parts.setColumnTitle(QStringLiteral("CATALOGUE"), QStringLiteral("Code"));
    parts.setColumnTitle(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"));
    parts.setColumnTitle(QStringLiteral("TOM"), QStringLiteral("Measure"));
    parts.setColumnTitle(QStringLiteral("NET2"), QStringLiteral("Cost"));
    parts.setColumnTitle(QStringLiteral("FIT1"), QStringLiteral("Time"));
    // Titles are also given to two fields that are not in the visible list.
    parts.setColumnTitle(QStringLiteral("PDISC"), QStringLiteral("Disc"));
    parts.setColumnTitle(QStringLiteral("CARTONCOST"), QStringLiteral("Cost"));
    parts.setDisplayFormat(QStringLiteral("NET2"), QStringLiteral("#,##0.000"));

    grdParts->setDataset(&parts);
    grdParts->setStretchField(QStringLiteral("DESCRIPTION"));
    m_fitDelegate = new FitTimeDelegate(data, false, this);
    // Clears every column's delegate, then sets it on FIT1's current column, so after a reset the
    // time delegate does not stay on a column that now holds another field.
    const auto placeFitColumn = [this] {
        for (int c = 0; c < grdParts->model()->columnCount(); ++c)
            grdParts->setItemDelegateForColumn(c, nullptr);
        const int fit = m_data->qryPart.columnOfField(QStringLiteral("FIT1"));
        if (fit >= 0)
            grdParts->setItemDelegateForColumn(fit, m_fitDelegate);
    };
    connect(&parts, &QAbstractItemModel::modelReset, this, placeFitColumn);
    placeFitColumn();

    dbluRange->setSource(&data.qryManWide, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    dbluSubRange->setSource(&data.qryManSub, QStringLiteral("SUBCODE"), QStringLiteral("DESCRIPTION"));
}

// Puts both manufacturer queries on the rows the pickers show before searching; the sub query is
// opened only when it is closed.
void TfmDbSearch::positionLists()
{
    if (dbluRange->currentIndex() >= 0) {
        m_data->doSelect_ManGroup();
        m_data->qryManWide.locate(QStringLiteral("CODE"), dbluRange->keyValue());
    }
    if (dbluSubRange->currentIndex() >= 0) {
        if (!m_data->qryManSub.isOpen())
            m_data->doSelect_ManRange();
        m_data->qryManSub.locate(QStringLiteral("SUBCODE"), dbluSubRange->keyValue());
    }
}

void TfmDbSearch::Search()
{
    // Before bind there is no module, so nothing happens.
    if (!m_data)
        return;
    try {
        // The hook runs before the lists move, so an abort leaves both the queries and the grid
        // unchanged.
        if (beforeSearch)
            beforeSearch();
        positionLists();
        // Hide POA is always passed as false here, and the order argument is the Range button.
        m_data->doPartSearchfm(edItemCode->text(), edDescHas->text(), edOr->text(), dbluRange->currentText(),
                               dbluSubRange->currentText(), QString(), QString(), rbStartsWith->isChecked(),
                               rbOrderRange->isChecked(), cbFavorites->isChecked(), false, cbAgreedOnly->isChecked());
    } catch (const AbortOperation &) {
        // the owner could not write what it had pending; the list stays as it is
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TfmDbSearch::Clear()
{
    dbluSubRange->clearValue();
    dbluRange->clearValue();
    // The blocker stops the code field's textChanged, so Clear does not search. The description
    // fields have no search on change.
    const QSignalBlocker block(edItemCode);
    edItemCode->clear();
    edDescHas->clear();
    edOr->clear();
}

// Automatic searches run only for a plain prefix code search. For example, "cable" in Desc Has or
// a checked Contains means choosing a range waits for Search.
bool TfmDbSearch::automaticSearchAllowed() const
{
    return edDescHas->text().isEmpty() && edOr->text().isEmpty() && rbStartsWith->isChecked();
}

void TfmDbSearch::rangeEntered()
{
    // A new range makes the old sub range meaningless, so it is emptied on entry.
    dbluSubRange->clearValue();
}

void TfmDbSearch::subRangeEntered()
{
    // Without a range there are no sub ranges to load, so the user is told and sent back to Range.
    if (dbluRange->currentIndex() < 0) {
        prompts().information(QStringLiteral("Select Manufacturer Group First"));
        // Back to Range once this focus change has settled.
        QTimer::singleShot(0, dbluRange, [this] { dbluRange->setFocus(Qt::OtherFocusReason); });
        return;
    }
    // Without bound data there are no queries to reload.
    if (!m_data)
        return;
    try {
        m_data->doSelect_ManGroup();
        m_data->qryManWide.locate(QStringLiteral("CODE"), dbluRange->keyValue());
        m_data->doSelect_ManRange();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TfmDbSearch::listClosed(DbLookupCombo *combo)
{
    // A list with no choice, or a panel holding description criteria or Contains, does not search.
    if (combo->currentIndex() < 0 || !automaticSearchAllowed())
        return;
    Search();
}

bool TfmDbSearch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == grdParts) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit partChosen();
                return true;
            }
        }
        break;
    case QEvent::KeyRelease:
        if (watched == dbluRange || watched == dbluSubRange) {
            auto *combo = static_cast<DbLookupCombo *>(watched);
            const auto *key = static_cast<QKeyEvent *>(event);
            // Keys that only move the focus or hold a modifier choose nothing.
            const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                               key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                               key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
            // A release of any key that is not auto-repeated and not a focus or modifier key is
            // treated as a choice; listClosed then checks that something is chosen.
            if (!key->isAutoRepeat() && !moves)
                listClosed(combo);
        }
        break;
    case QEvent::FocusIn: {
        // Coming back from the list's pop-up or from a message box is no entering.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus that comes back from the list's own pop-up or from another window, such as a
        // message box, is not handled as entering, so the sub range is not cleared and the prompt
        // does not repeat.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            break;
        if (watched == dbluRange)
            rangeEntered();
        else if (watched == dbluSubRange)
            subRangeEntered();
        break;
    }
    case QEvent::ContextMenu:
        // A right click on Range clears both lists and searches, and the menu is suppressed.
        if (watched == dbluRange) {
            dbluSubRange->clearValue();
            dbluRange->clearValue();
            Search();
            return true;
        }
        if (watched == dbluSubRange) {
            dbluSubRange->clearValue();
            Search();
            return true;
        }
        if (watched == edItemCode || watched == edDescHas || watched == edOr) {
            auto *edit = static_cast<QLineEdit *>(watched);
            // The blocker stops the code field's textChanged, so a right click empties a field
            // without searching.
            const QSignalBlocker block(edit);
            edit->clear();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
