/*
 * Checks the ribbon widgets: how a RibbonGroup captions and lays out its buttons and controls, and
 * how Ribbon keeps its tab bar, page stack and current tab in step. A large button shows its
 * caption on two lines when it is long enough and keeps them when its action changes, while the
 * action's own text stays as it was. Small buttons and controls stack three to a column to the
 * right of the large buttons, and the next column's rows line up with the first.
 */
#include "Ribbon.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

class tst_Ribbon : public QObject
{
    Q_OBJECT
private slots:
    void largeCaptionWraps_data();
    void largeCaptionWraps();
    void tabsPagesAndHelp();
    void smallItemsStackThreeToAColumn_data();
    void smallItemsStackThreeToAColumn();
};

void tst_Ribbon::largeCaptionWraps_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("short") << "Reports"
                           << "Reports";
    // "Cut Area" stays on one line while "Calibrate Plan" is split, so length decides as well as
    // the blank.
    QTest::newRow("two short words") << "Cut Area"
                                     << "Cut Area";
    QTest::newRow("two words") << "Calibrate Plan"
                               << "Calibrate\nPlan";
    // Of the three blanks in these 19 characters, the one at index 11, after "Plan", lies nearest
    // the middle at 9.5 and takes the break.
    QTest::newRow("blank nearest the middle") << "Export Plan To Jpeg"
                                              << "Export Plan\nTo Jpeg";
    // Without the ampersand the caption has 15 characters; the blank at 6 lies nearer the middle,
    // 7.5, than the one at 10, so the break comes after "Import".
    QTest::newRow("access key dropped") << "&Import Pdf Plan"
                                        << "Import\nPdf Plan";
}

// A large button shows its caption on two lines and keeps it so when the action changes
// (enabling re-applies the action to the button).
void tst_Ribbon::largeCaptionWraps()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    RibbonGroup group(QStringLiteral("G"));
    QAction action(caption);
    QToolButton *b = group.addLargeAction(&action);
    QCOMPARE(b->text(), shown);
    action.setEnabled(false);
    action.setToolTip(QStringLiteral("hint"));
    QCOMPARE(b->text(), shown);
    QVERIFY(!b->isEnabled());
    // Tooltip and enabled state still follow the action as usual.
    QCOMPARE(b->toolTip(), QStringLiteral("hint"));
    QCOMPARE(action.text(), caption); // the menus still show the caption as it is
}

void tst_Ribbon::tabsPagesAndHelp()
{
    Ribbon ribbon;
    RibbonTab *file = ribbon.addTab(QStringLiteral("File"));
    RibbonTab *plan = ribbon.addTab(QStringLiteral("Plan"));
    RibbonGroup *g = plan->addGroup(QStringLiteral("Edit Plan"));
    QAction act(QStringLiteral("Rename Plan"));
    g->addSmallAction(&act);
    // Groups and actions add no tabs; only the two addTab calls count.
    QCOMPARE(ribbon.count(), 2);
    QCOMPARE(ribbon.tabText(1), QStringLiteral("Plan"));
    QCOMPARE(plan->group(QStringLiteral("Edit Plan")), g);
    // An unknown group name gives nullptr.
    QCOMPARE(plan->group(QStringLiteral("Nothing")), nullptr);

    QSignalSpy changed(&ribbon, &Ribbon::currentChanged);
    ribbon.setCurrentIndex(1);
    QCOMPARE(ribbon.currentIndex(), 1);
    QCOMPARE(ribbon.currentTab(), plan);
    // Switching to tab 1 emits currentChanged once.
    QCOMPARE(changed.count(), 1);
    auto *pages = ribbon.findChild<QStackedWidget *>();
    // The tab need not be the stack's page itself, only inside it.
    QVERIFY(pages->currentWidget()->isAncestorOf(plan));
    ribbon.tabBar()->setCurrentIndex(0); // the user clicks a tab
    QVERIFY(pages->currentWidget()->isAncestorOf(file));

    QSignalSpy help(&ribbon, &Ribbon::helpRequested);
    ribbon.helpButton()->click();
    QCOMPARE(help.count(), 1);

    ribbon.setCaption(QStringLiteral("Project: A&B"));
    // caption returns the text as it was set, ampersand included.
    QCOMPARE(ribbon.caption(), QStringLiteral("Project: A&B"));

    QAction quick(QStringLiteral("New Project"));
    QToolButton *q = ribbon.addQuickAccessAction(&quick);
    // The quick-access button is bound to the action passed in.
    QCOMPARE(q->defaultAction(), &quick);
}

void tst_Ribbon::smallItemsStackThreeToAColumn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("labelled controls") << "labelled";
    QTest::newRow("small buttons") << "button";
    QTest::newRow("plain controls") << "widget";
}

void tst_Ribbon::smallItemsStackThreeToAColumn()
{
    QFETCH(QString, kind);
    RibbonGroup group(QStringLiteral("Group"));
    QAction large(QStringLiteral("Large"));
    group.addLargeAction(&large);
    QList<QWidget *> items;
    QList<QAction *> actions;
    // Five items: three fill the first column and two start the second.
    for (int i = 0; i < 5; ++i) {
        if (kind == QLatin1String("button")) {
            actions << new QAction(QStringLiteral("Action %1").arg(i), &group);
            items << group.addSmallAction(actions.last());
        } else {
            auto *e = new QLineEdit(&group);
            if (kind == QLatin1String("labelled"))
                QCOMPARE(group.addLabelledWidget(QStringLiteral("&F%1").arg(i), e)->buddy(), e);
            else
                group.addSmallWidget(e);
            items << e;
        }
    }
    // Sizes the group to its layout before it is shown, so the positions checked are settled.
    group.adjustSize();
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    // Three rows in the first column, right of the large button; the fourth starts a second
    // column to the right whose rows line up with the first.
    QWidget *largeButton = group.buttons().constFirst();
    QVERIFY(items[0]->x() >= largeButton->x() + largeButton->width());
    QCOMPARE(items[0]->x(), items[2]->x());
    QVERIFY(items[1]->y() > items[0]->y());
    QVERIFY(items[2]->y() > items[1]->y());
    // The second column starts beyond the first column's width.
    QVERIFY(items[3]->x() >= items[0]->x() + items[0]->width());
    QCOMPARE(items[3]->y(), items[0]->y());
    QCOMPARE(items[4]->y(), items[1]->y());
    // Both items of the second column share its x.
    QCOMPARE(items[4]->x(), items[3]->x());
}

QTEST_MAIN(tst_Ribbon)
#include "tst_ribbon.moc"
