/*
 * Builds a ribbon: a top row with an application menu button, quick-access buttons, a tab bar, a
 * caption and a help button, above a stack of pages with one page per tab. Each page is a
 * RibbonScroll holding a RibbonTab, which lays out RibbonGroups from left to right with separators
 * between them. A group places large buttons in full-height columns, and small buttons or labelled
 * widgets in columns of three rows, all within one grid. Switching tabs in the bar switches the
 * page and refits its height.
 */
#include "Ribbon.h"

#include <QAction>
#include <QActionEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace
{

constexpr int kRows = 3; // small items per column

// Large captions wrap onto two lines at the blank nearest the middle, so "Export Plan To Jpeg"
// does not make a button three times wider than its icon.
QString wrapCaption(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    // Captions shorter than 11 characters or without a blank stay on one line, with any '&'
    // removed.
    if (plain.size() < 11 || !plain.contains(QLatin1Char(' ')))
        return plain;
    // Example: "Export Plan To Jpeg" has 19 characters, middle 9, and blanks at 6, 11 and 14.
    // Their distances of 3, 2 and 5 pick 11, giving "Export Plan" over "To Jpeg".
    const int middle = int(plain.size()) / 2;
    int best = -1;
    for (int i = 0; i < plain.size(); ++i) {
        // The strict comparison keeps the earlier blank when two are equally near the middle.
        if (plain.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - middle) < std::abs(best - middle)))
            best = i;
    }
    // best is always set here because the text was checked to contain a blank.
    plain[best] = QLatin1Char('\n');
    return plain;
}

// A tool button that keeps a wrapped caption when its action changes.
class RibbonButton : public QToolButton
{
public:
    RibbonButton(bool large, QWidget *parent) : QToolButton(parent), m_large(large) {}

    void bind(QAction *action)
    {
        // setDefaultAction puts the action's own text on the button; applyCaption then replaces it
        // with the wrapped one.
        setDefaultAction(action);
        applyCaption();
    }

protected:
    void actionEvent(QActionEvent *event) override
    {
        // The base class copies the changed action text onto the button, so the wrapped caption
        // has to be applied again afterwards.
        QToolButton::actionEvent(event);
        if (event->type() == QEvent::ActionChanged && event->action() == defaultAction())
            applyCaption();
    }

private:
    void applyCaption()
    {
        // Small buttons keep the action's text unchanged.
        if (!m_large || !defaultAction())
            return;
        setText(wrapCaption(defaultAction()->text()));
        // Icons that come only in a small size are drawn up to the large size, so every large
        // button lines its caption up with its neighbours.
        const QIcon icon = defaultAction()->icon();
        const QSize want(32, 32);
        // actualSize gives the size the icon can supply up to 32 by 32; a 16 by 16 icon reports 16
        // by 16 and is scaled to double.
        const QSize have = icon.actualSize(want);
        if (!icon.isNull() && have.isValid() && have.width() < want.width()) {
            QIcon big;
            // Each mode is scaled on its own, so the disabled, active and selected looks are kept.
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                big.addPixmap(icon.pixmap(have, mode).scaled(want, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                              mode);
            setIcon(big);
        }
    }
    bool m_large;
};

// Holds one tab's groups. A window narrower than the groups scrolls them sideways instead of
// forcing the window wider; the scroll bar's height is only taken while it is needed.
class RibbonScroll : public QScrollArea
{
public:
    explicit RibbonScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // An ignored width lets the window be narrower than the groups; a fixed height leaves the
        // height to fitHeight.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void fitHeight()
    {
        if (!widget())
            return;
        // The scroll bar's height is counted only when the content's smallest width exceeds the
        // area's width.
        const bool bar = widget()->minimumSizeHint().width() > width();
        const int h = widget()->sizeHint().height() + (bar ? horizontalScrollBar()->sizeHint().height() : 0);
        // Setting a fixed height causes another resize event and another fitHeight call; this
        // check ends that once the height is right.
        if (h != height())
            setFixedHeight(h);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }
};

} // namespace

// --- RibbonGroup ----------------------------------------------------------------------------------

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("RibbonGroup"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(0);
    // One grid for the whole group, so the rows of every column line up.
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(2);
    // Stretch 1 gives the grid any spare height and keeps the title at the bottom of the group.
    outer->addLayout(m_grid, 1);
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    QPalette p = m_title->palette();
    p.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    m_title->setPalette(p);
    outer->addWidget(m_title);
}

QString RibbonGroup::title() const
{
    return m_title->text();
}

QToolButton *RibbonGroup::makeButton(QAction *action, bool large)
{
    auto *b = new RibbonButton(large, this);
    b->setAutoRaise(true);
    b->bind(action);
    if (large) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        // Large buttons grow to the full height of the group; small ones grow in width so the
        // buttons of a column share one width.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(16, 16));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    if (action->menu())
        b->setPopupMode(QToolButton::MenuButtonPopup);
    m_buttons.append(b);
    return b;
}

void RibbonGroup::addColumnWidget(QWidget *widget)
{
    closeColumn();
    // A column widget spans all kRows rows of one grid column, and the next item starts in the
    // grid column after it.
    m_grid->addWidget(widget, 0, m_column++, kRows, 1);
}

QToolButton *RibbonGroup::addLargeAction(QAction *action)
{
    QToolButton *b = makeButton(action, true);
    addColumnWidget(b);
    return b;
}

void RibbonGroup::closeColumn()
{
    // A small column takes two grid columns (label and field), so closing one moves on by two; an
    // empty column is not closed, so repeated calls add no gap.
    if (m_row > 0)
        m_column += 2;
    m_row = 0;
}

int RibbonGroup::nextRow()
{
    // A column that already holds three rows is closed here. Example: four small actions fill rows
    // 0 to 2 of grid column 0, and the fourth goes to row 0 of grid column 2.
    if (m_row >= kRows)
        closeColumn();
    return m_row++;
}

QToolButton *RibbonGroup::addSmallAction(QAction *action)
{
    QToolButton *b = makeButton(action, false);
    const int row = nextRow(); // may start a new column
    // The button spans both grid columns of the small column, so it lines up with labelled
    // widgets.
    m_grid->addWidget(b, row, m_column, 1, 2);
    return b;
}

QLabel *RibbonGroup::addLabelledWidget(const QString &caption, QWidget *widget)
{
    auto *label = new QLabel(caption, this);
    label->setBuddy(widget);
    const int row = nextRow();
    // The caption goes in the left grid column and the widget in the right.
    m_grid->addWidget(label, row, m_column);
    m_grid->addWidget(widget, row, m_column + 1);
    return label;
}

void RibbonGroup::addSmallWidget(QWidget *widget)
{
    const int row = nextRow(); // may start a new column
    m_grid->addWidget(widget, row, m_column, 1, 2);
}

void RibbonGroup::newColumn()
{
    // Does nothing while the current column is still empty.
    closeColumn();
}

// --- RibbonTab ------------------------------------------------------------------------------------

RibbonTab::RibbonTab(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // The stretch is added first and kept last, so groups inserted before it stay on the left.
    m_layout->addStretch(1);
}

RibbonGroup *RibbonTab::addGroup(const QString &title)
{
    auto *g = new RibbonGroup(title, this);
    // Groups line up from the left; the stretch stays last.
    const int at = m_layout->count() - 1;
    // A separator comes before every group except the first.
    if (!m_groups.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        m_layout->insertWidget(at, line);
        m_layout->insertWidget(at + 1, g);
    } else {
        m_layout->insertWidget(at, g);
    }
    m_groups.append(g);
    return g;
}

RibbonGroup *RibbonTab::group(const QString &title) const
{
    // The first group with a matching title is returned, and nullptr when none matches.
    for (RibbonGroup *g : m_groups) {
        if (g->title() == title)
            return g;
    }
    return nullptr;
}

// --- Ribbon ---------------------------------------------------------------------------------------

Ribbon::Ribbon(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Ribbon"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(2);

    m_appButton = new QToolButton(this);
    m_appButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_appButton->setText(QStringLiteral("\u2630"));
    m_appButton->setToolTip(QStringLiteral("Application menu"));
    // InstantPopup opens the menu on any click of the button.
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_appButton->setMinimumWidth(36);
    m_appMenu = new QMenu(m_appButton);
    m_appButton->setMenu(m_appMenu);
    top->addWidget(m_appButton);

    m_quickLayout = new QHBoxLayout;
    m_quickLayout->setSpacing(0);
    top->addLayout(m_quickLayout);

    auto *sep = new QFrame(this);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    top->addWidget(sep);

    m_tabBar = new QTabBar(this);
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    top->addWidget(m_tabBar);

    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("RibbonCaption"));
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_caption->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long project name must not hold the window wide.
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_caption, 1);
    top->addSpacing(8);

    m_helpButton = new QToolButton(this);
    m_helpButton->setObjectName(QStringLiteral("RibbonHelpButton"));
    m_helpButton->setAutoRaise(true);
    m_helpButton->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    m_helpButton->setToolTip(QStringLiteral("Help on this tab"));
    top->addWidget(m_helpButton);
    outer->addLayout(top);

    m_pages = new QStackedWidget(this);
    m_pages->setFrameShape(QFrame::StyledPanel);
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_pages);

    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        // Pages and tabs are added in the same order, so the bar's index is also the page index.
        m_pages->setCurrentIndex(index);
        // The new page is refitted, since each page's groups need their own height and their own
        // scroll-bar decision.
        if (auto *scroll = dynamic_cast<RibbonScroll *>(m_pages->currentWidget()))
            scroll->fitHeight();
        emit currentChanged(index);
    });
    connect(m_helpButton, &QToolButton::clicked, this, &Ribbon::helpRequested);
}

RibbonTab *Ribbon::addTab(const QString &title)
{
    // Each tab lives in its own scroll area; setWidget moves it into the area's viewport.
    auto *scroll = new RibbonScroll(m_pages);
    auto *t = new RibbonTab(title, scroll);
    scroll->setWidget(t);
    m_tabs.append(t);
    // The page goes into the stack before the bar gets its tab. Adding the first tab to an empty
    // bar emits currentChanged(0), and the handler then switches to that page.
    m_pages->addWidget(scroll);
    m_tabBar->addTab(title);
    return t;
}

RibbonTab *Ribbon::tab(int index) const
{
    // An index out of range gives nullptr.
    return index >= 0 && index < m_tabs.size() ? m_tabs.at(index) : nullptr;
}

QString Ribbon::tabText(int index) const
{
    return m_tabBar->tabText(index);
}

int Ribbon::currentIndex() const
{
    // -1 while there are no tabs.
    return m_tabBar->currentIndex();
}

void Ribbon::setCurrentIndex(int index)
{
    m_tabBar->setCurrentIndex(index);
}

QToolButton *Ribbon::addQuickAccessAction(QAction *action)
{
    auto *b = new QToolButton(this);
    b->setAutoRaise(true);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(16, 16));
    // Quick-access buttons show only a 16-pixel icon and are appended left to right after the
    // application button.
    m_quickLayout->addWidget(b);
    m_quickButtons.append(b);
    return b;
}

void Ribbon::setCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString Ribbon::caption() const
{
    return m_caption->text();
}
