#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;

// One titled group of a ribbon tab. Large buttons (icon over text) take a whole column; small
// buttons and labelled controls stack three to a column.
class RibbonGroup : public QFrame
{
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const;

    QToolButton *addLargeAction(QAction *action);
    QToolButton *addSmallAction(QAction *action);
    // A control with its caption before it; the caption's "&" gives the control's access key.
    QLabel *addLabelledWidget(const QString &caption, QWidget *widget);
    // A control alone in a row of the current column.
    void addSmallWidget(QWidget *widget);
    // A control that takes a whole column (a group of radio buttons, a status panel).
    void addColumnWidget(QWidget *widget);
    // The next small item starts a new column.
    void newColumn();

    // Every button made for an action, in the order added.
    const QList<QToolButton *> &buttons() const { return m_buttons; }

private:
    QToolButton *makeButton(QAction *action, bool large);
    int nextRow();
    void closeColumn();

    QLabel *m_title = nullptr;
    QGridLayout *m_grid = nullptr;
    int m_column = 0; // the grid column where the current column of small items starts
    int m_row = 0;    // the next row in it; 0 = nothing in it yet
    QList<QToolButton *> m_buttons;
};

// The contents of one ribbon tab: groups side by side.
class RibbonTab : public QWidget
{
    Q_OBJECT
public:
    explicit RibbonTab(const QString &title, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    RibbonGroup *addGroup(const QString &title);
    const QList<RibbonGroup *> &groups() const { return m_groups; }
    RibbonGroup *group(const QString &title) const;

private:
    QString m_title;
    QHBoxLayout *m_layout = nullptr;
    QList<RibbonGroup *> m_groups;
};

// A small ribbon: an application menu button, a quick-access bar, the tab row with a caption and
// a help button at its right, and the page of the current tab below.
class Ribbon : public QWidget
{
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    RibbonTab *addTab(const QString &title);
    int count() const { return int(m_tabs.size()); }
    RibbonTab *tab(int index) const;
    QString tabText(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    RibbonTab *currentTab() const { return tab(currentIndex()); }

    // The application menu, opened from the button at the far left.
    QMenu *applicationMenu() const { return m_appMenu; }
    QToolButton *applicationButton() const { return m_appButton; }

    QToolButton *addQuickAccessAction(QAction *action);
    const QList<QToolButton *> &quickAccessButtons() const { return m_quickButtons; }

    // The caption shown in the tab row ("Project: ..."); empty hides it.
    void setCaption(const QString &caption);
    QString caption() const;

    QToolButton *helpButton() const { return m_helpButton; }
    QTabBar *tabBar() const { return m_tabBar; }

signals:
    void currentChanged(int index);
    // The help button at the right of the tab row was pressed.
    void helpRequested();

private:
    QToolButton *m_appButton = nullptr;
    QMenu *m_appMenu = nullptr;
    QHBoxLayout *m_quickLayout = nullptr;
    QList<QToolButton *> m_quickButtons;
    QTabBar *m_tabBar = nullptr;
    QLabel *m_caption = nullptr;
    QToolButton *m_helpButton = nullptr;
    QStackedWidget *m_pages = nullptr;
    QList<RibbonTab *> m_tabs;
};
