/*
 * Lays out an assembly search box, a master grid of assemblies on qryAss beside an editable detail
 * grid on qryAssDetail, and a navigator over the assemblies. Typing in the search box runs
 * doAssemblySearch while m_autoSearch is set, and the Search button runs it as well; search errors
 * become prompts. Double-click or Enter on an assembly emits pickRequested, and Help emits
 * helpKeywordRequested, leaving both actions to the page's owner.
 */
#include "TAssemblyDatabasePage.h"

#include "AppError.h"
#include "CatalogueDelegates.h"
#include "DbGrid.h"
#include "GridPickHint.h"
#include "Prompts.h"
#include "RecordNavigator.h"
#include "TDataModuleData.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TAssemblyDatabasePage::TAssemblyDatabasePage(TDataModuleData &data, QWidget *parent) : QWidget(parent), m_data(data)
{
    setObjectName(QStringLiteral("AssemblyDatabasePage"));
    Dataset &ass = m_data.qryAss;
    // The datasets themselves decide which columns the grids show: NAME and UOM for assemblies,
    // and QTY, DESCRIPTION and FIT (titled Time) for the detail.
    ass.setVisibleFields({QStringLiteral("NAME"), QStringLiteral("UOM")});
    Dataset &detail = m_data.qryAssDetail;
    detail.setVisibleFields({QStringLiteral("QTY"), QStringLiteral("DESCRIPTION"), QStringLiteral("FIT")});
    detail.setColumnTitle(QStringLiteral("FIT"), QStringLiteral("Time"));

    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Assembly"), this);
    m_edAssembly = new QLineEdit(this);
    m_edAssembly->setObjectName(QStringLiteral("edAssembly"));
    label->setBuddy(m_edAssembly);
    m_btnHelp = new QPushButton(QStringLiteral("Help"), this);
    m_btnClear = new QPushButton(QStringLiteral("Clear"), this);
    m_btnSearch = new QPushButton(QStringLiteral("Search"), this);
    top->addWidget(label);
    top->addWidget(m_edAssembly, 1);
    top->addWidget(m_btnHelp);
    top->addWidget(m_btnClear);
    top->addWidget(m_btnSearch);

    auto *split = new QSplitter(Qt::Horizontal, this);
    m_gridAssemblies = new DbGrid(split);
    m_gridAssemblies->setObjectName(QStringLiteral("GridAssemblies"));
    m_gridAssemblies->setDataset(&ass);
    m_gridAssemblies->setStretchField(QStringLiteral("NAME"));
    m_gridDetail = new DbGrid(split);
    m_gridDetail->setObjectName(QStringLiteral("GridAssemblyDetail"));
    m_gridDetail->setDataset(&detail);
    m_gridDetail->setStretchField(QStringLiteral("DESCRIPTION"));
    m_gridDetail->setReadOnly(false);
    split->addWidget(m_gridAssemblies);
    split->addWidget(m_gridDetail);
    // The assemblies and detail grids share the width in a ratio of 2 to 3.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    // Passing true marks FIT as an assembly-line time column for the delegate.
    auto *fit = new FitTimeDelegate(m_data, true, this);
    auto *qty = new QuantityDelegate(this);
    // Column numbers can change when the detail model resets. So every column's delegate is
    // cleared, then FIT and QTY are placed again by field name, and a field that is not among the
    // columns gets no delegate.
    const auto placeDelegates = [this, fit, qty] {
        for (int c = 0; c < m_gridDetail->model()->columnCount(); ++c)
            m_gridDetail->setItemDelegateForColumn(c, nullptr);
        const Dataset &d = m_data.qryAssDetail;
        if (d.columnOfField(QStringLiteral("FIT")) >= 0)
            m_gridDetail->setItemDelegateForColumn(d.columnOfField(QStringLiteral("FIT")), fit);
        if (d.columnOfField(QStringLiteral("QTY")) >= 0)
            m_gridDetail->setItemDelegateForColumn(d.columnOfField(QStringLiteral("QTY")), qty);
    };
    connect(&detail, &QAbstractItemModel::modelReset, this, placeDelegates);
    // Runs once now for the columns already present.
    placeDelegates();

    m_navigator = new RecordNavigator(this);
    m_navigator->setObjectName(QStringLiteral("navAssemblies"));
    m_navigator->setVisibleButtons(RecordNavigator::Moves);
    m_navigator->setDataset(&ass);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(m_navigator);

    connect(m_gridAssemblies, &QAbstractItemView::doubleClicked, this, [this] { emit pickRequested(); });
    // Enter picks too, as in the parts grid, and the status bar says both.
    m_gridAssemblies->installEventFilter(this);
    // Parented to the grid, so it lives and dies with it; no pointer to it is kept.
    new GridPickHint(m_gridAssemblies);
    connect(m_edAssembly, &QLineEdit::textChanged, this, [this] {
        // Each keystroke searches only while m_autoSearch is on; otherwise only the button
        // searches.
        if (m_autoSearch)
            Search();
    });
    connect(m_btnSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(m_btnClear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(m_btnHelp, &QPushButton::clicked, this, [this] { emit helpKeywordRequested(QStringLiteral("Assembly")); });
}

bool TAssemblyDatabasePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gridAssemblies && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter with no current assembly falls through to the grid's own key handling.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_gridAssemblies->currentIndex().isValid()) {
            emit pickRequested();
            // The key is consumed, so the grid does not also act on it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAssemblyDatabasePage::Search()
{
    try {
        m_data.doAssemblySearch(m_edAssembly->text());
    } catch (const AppError &e) {
        // An AppError from the search is shown rather than passed on, so a failed search leaves
        // the page usable.
        prompts().error(e.message());
    }
}

void TAssemblyDatabasePage::Clear()
{
    m_edAssembly->clear();
    // Focus returns to the box for the next search. Clearing also fires textChanged, which
    // searches again when auto-search is on.
    m_edAssembly->setFocus(Qt::OtherFocusReason);
}
