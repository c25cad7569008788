#include "Db.h"
#include "DbLookupCombo.h"
#include "PlanView.h"
#include "Ribbon.h"
#include "TakeoffFixture.h"
#include "TdmPlan.h"
#include "TfrmMain.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>

// The window as a project is opened and closed, as a user meets it: the start screen with New,
// Open and the recent projects while none is open, the title with the project's code and
// client, and a project reopened on the plan and section this user had last.
class TestProjectWindow : public QObject, public TakeoffWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startScreenOpensProjects_data();
    void startScreenOpensProjects();
    void startScreenWithoutProjects();
    void recentProjectGoneElsewhere_data();
    void recentProjectGoneElsewhere();
    void titleNamesProjectAndClient_data();
    void titleNamesProjectAndClient();
    void reopensOnThePlanAndSectionLastUsed_data();
    void reopensOnThePlanAndSectionLastUsed();
    void anotherSeatKeepsItsOwnPlace();

private:
    std::unique_ptr<TfrmMain> showWindow();
    static QList<QCommandLinkButton *> recentButtons(TfrmMain &w);
    static QCommandLinkButton *recentButton(TfrmMain &w, const QString &project);
    static void click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Chooses an entry of a selector with the keyboard, as a user steps through it.
    static void choose(DbLookupCombo *combo, const QString &text);
    static int addPlan(const QString &name) { return TakeoffFixture::addPlan(QStringLiteral("P1"), name); }
    static int addSection(int plan, const QString &name)
    {
        return TakeoffFixture::addSection(QStringLiteral("P1"), plan, name);
    }
};

void TestProjectWindow::initTestCase()
{
    startDatabase(false);
}

void TestProjectWindow::init()
{
    TakeoffFixture::emptyTakeoffTables();
    // P1 was opened longest ago, P3 never.
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client, Site, LastOpened) Values ('P1', "
                            "'Acme Builders', 'Mill Lane', '2026-03-01 09:00:00')"));
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client, Site, LastOpened) Values ('P2', "
                            "'Brook & Sons', 'Quay Street', '2026-05-01 09:00:00')"));
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values ('P3')"));
    QFile::remove(TfrmMain::DefaultViewMemoryFile());
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void TestProjectWindow::cleanup()
{
    endCase();
}

void TestProjectWindow::cleanupTestCase()
{
    stopDatabase();
}

std::unique_ptr<TfrmMain> TestProjectWindow::showWindow()
{
    auto w = std::make_unique<TfrmMain>();
    w->resize(1300, 850);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

QList<QCommandLinkButton *> TestProjectWindow::recentButtons(TfrmMain &w)
{
    QList<QCommandLinkButton *> shown;
    for (QCommandLinkButton *b : w.startScreen()->findChildren<QCommandLinkButton *>(QStringLiteral("btnRecentProject")))
        if (b->isVisible())
            shown << b;
    std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return shown;
}

QCommandLinkButton *TestProjectWindow::recentButton(TfrmMain &w, const QString &project)
{
    for (QCommandLinkButton *b : recentButtons(w))
        if (b->text() == project)
            return b;
    return nullptr;
}

void TestProjectWindow::choose(DbLookupCombo *combo, const QString &text)
{
    combo->setFocus();
    const int wanted = combo->findText(text);
    QVERIFY2(wanted >= 0, qPrintable(text));
    while (combo->currentIndex() != wanted)
        QTest::keyClick(combo, combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
}

// --- The start screen ------------------------------------------------------------------------------

void TestProjectWindow::startScreenOpensProjects_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("opened");
    QTest::newRow("a recent project") << "recent" << "P1";
    QTest::newRow("Open Project") << "open" << "P2";
    QTest::newRow("New Project") << "new" << "P3";
}

// Without a project the Plan page shows where to begin: New, Open and the recent projects, most
// recent first with their client and site. Each opens its project with a click, the plan takes
// the start screen's place, and closing the project brings it back with the list brought up to
// date.
void TestProjectWindow::startScreenOpensProjects()
{
    QFETCH(QString, how);
    QFETCH(QString, opened);
    auto w = showWindow();
    QVERIFY(w);
    QWidget *start = w->startScreen();
    QVERIFY(start->isVisible());
    QVERIFY(!w->pages().splitPlan->isVisible());
    QCOMPARE(w->pages().pcMain->currentWidget(), w->pages().tsPlan);

    QStringList listed, details;
    for (QCommandLinkButton *b : recentButtons(*w)) {
        listed << b->text();
        details << b->description();
    }
    QCOMPARE(listed, (QStringList{"P2", "P1", "P3"}));
    QVERIFY2(details.at(0).startsWith(QStringLiteral("Brook & Sons  \u00b7  Quay Street  \u00b7  last opened")),
             qPrintable(details.at(0)));
    QCOMPARE(details.at(2), QStringLiteral("not opened yet"));

    int asked = 0;
    const auto dialog = [&asked, opened](QWidget *) -> std::optional<QString> {
        ++asked;
        return opened;
    };
    w->newProjectDialog = dialog;
    w->openProjectDialog = dialog;
    auto *btnNew = start->findChild<QPushButton *>(QStringLiteral("btnStartNew"));
    auto *btnOpen = start->findChild<QPushButton *>(QStringLiteral("btnStartOpen"));
    QVERIFY(btnNew && btnOpen);
    QCOMPARE(btnNew->text(), QStringLiteral("New Project"));
    QCOMPARE(btnOpen->text(), QStringLiteral("Open Project"));
    if (how == QLatin1String("recent"))
        click(recentButton(*w, opened));
    else
        click(how == QLatin1String("new") ? btnNew : btnOpen);
    QCOMPARE(asked, how == QLatin1String("recent") ? 0 : 1);
    QCOMPARE(w->dmPlan()->FProject, opened);
    QVERIFY(!start->isVisible());
    QVERIFY(w->pages().splitPlan->isVisible());
    QVERIFY(w->pages().planView->isVisible());

    w->CloseAllFiles();
    QVERIFY(start->isVisible());
    QCOMPARE(recentButtons(*w).constFirst()->text(), opened);
    QVERIFY(m_prompts->shown.isEmpty());
}

// A database without projects says how to make the first one.
void TestProjectWindow::startScreenWithoutProjects()
{
    Db::exec(QStringLiteral("Delete From PlanHeader"));
    auto w = showWindow();
    QVERIFY(w);
    QVERIFY(recentButtons(*w).isEmpty());
    auto *none = w->startScreen()->findChild<QLabel *>(QStringLiteral("lblNoRecent"));
    QVERIFY(none && none->isVisible());
    QCOMPARE(none->text(), QStringLiteral("No projects yet: choose New Project to create the first one."));
    // Once there is one, the words give way to it.
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values ('P9')"));
    w->LoadRecentFiles();
    QVERIFY(!none->isVisible());
    QCOMPARE(recentButtons(*w).size(), 1);
}

void TestProjectWindow::recentProjectGoneElsewhere_data()
{
    QTest::addColumn<bool>("fromMenu"); // the application menu's list, with P1 open
    QTest::newRow("start screen") << false;
    QTest::newRow("application menu") << true;
}

// A recent project another seat deleted meanwhile is said to be gone and leaves the lists; the
// project that was open stays open.
void TestProjectWindow::recentProjectGoneElsewhere()
{
    QFETCH(bool, fromMenu);
    auto w = showWindow();
    QVERIFY(w);
    QCommandLinkButton *p2 = recentButton(*w, QStringLiteral("P2"));
    QVERIFY(p2);
    if (fromMenu)
        w->OpenRecentProject(QStringLiteral("P1"));
    Db::exec(QStringLiteral("Delete From PlanHeader Where Project = 'P2'"));
    if (fromMenu) {
        QAction *entry = nullptr;
        for (QAction *a : w->pages().miRecent->actions())
            if (a->text() == QLatin1String("P2"))
                entry = a;
        QVERIFY(entry);
        entry->trigger();
    } else {
        click(p2);
    }
    QCOMPARE(m_prompts->messages(),
             QStringList{"The project \"P2\" is no longer in the database; it may have been deleted on another seat. "
                         "It has been taken off the recent projects."});
    QCOMPARE(m_prompts->shown.constLast().kind, Prompts::Kind::Information);
    QCOMPARE(w->dmPlan()->FProject, fromMenu ? QStringLiteral("P1") : QString());
    QVERIFY(!w->recentProjects().contains(QStringLiteral("P2")));
    if (fromMenu)
        w->CloseAllFiles();
    QCOMPARE(recentButtons(*w).size(), 2);
    QVERIFY(!recentButton(*w, QStringLiteral("P2")));
    QStringList menu;
    for (QAction *a : w->pages().miRecent->actions())
        menu << a->text();
    QCOMPARE(menu, w->recentProjects());
}

// --- The title -------------------------------------------------------------------------------------

void TestProjectWindow::titleNamesProjectAndClient_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("title");
    QTest::newRow("with its client") << "P2" << "P2 - Brook & Sons - Quorvex";
    QTest::newRow("without a client") << "P3" << "P3 - Quorvex";
}

void TestProjectWindow::titleNamesProjectAndClient()
{
    QFETCH(QString, project);
    QFETCH(QString, title);
    auto w = showWindow();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Quorvex"));
    click(recentButton(*w, project));
    QCOMPARE(w->windowTitle(), title);
    w->CloseAllFiles();
    QCOMPARE(w->windowTitle(), QStringLiteral("Quorvex"));
}

// --- The place in the project ----------------------------------------------------------------------

void TestProjectWindow::reopensOnThePlanAndSectionLastUsed_data()
{
    QTest::addColumn<QString>("deleted"); // what goes while the project is closed
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("section");
    QTest::newRow("both still there") << "" << "Roof" << "Lighting";
    QTest::newRow("section deleted") << "section" << "Roof" << "Cabling";
    QTest::newRow("plan deleted") << "plan" << "Basement" << "Drainage";
}

// The plan and section chosen last are where the project opens again, also after the program
// was closed and started again; one deleted since gives way to the first without a word.
void TestProjectWindow::reopensOnThePlanAndSectionLastUsed()
{
    QFETCH(QString, deleted);
    QFETCH(QString, plan);
    QFETCH(QString, section);
    const int basement = addPlan(QStringLiteral("Basement"));
    addSection(basement, QStringLiteral("Drainage"));
    addSection(basement, QStringLiteral("Power"));
    const int roof = addPlan(QStringLiteral("Roof"));
    addSection(roof, QStringLiteral("Cabling"));
    const int lighting = addSection(roof, QStringLiteral("Lighting"));

    {
        auto w = showWindow();
        QVERIFY(w);
        click(recentButton(*w, QStringLiteral("P1")));
        // A first opening starts on the first plan and its first section.
        QCOMPARE(w->controls().dbluPlan->currentText(), QStringLiteral("Basement"));
        QCOMPARE(w->controls().dbluSection->currentText(), QStringLiteral("Drainage"));
        w->ribbon()->setCurrentIndex(TfrmMain::tabPlan);
        choose(w->controls().dbluPlan, QStringLiteral("Roof"));
        QCOMPARE(w->dmPlan()->FPlanID, roof);
        w->ribbon()->setCurrentIndex(TfrmMain::tabPlanSections);
        choose(w->controls().dbluSection, QStringLiteral("Lighting"));
        QCOMPARE(w->dmPlan()->FPlanSectionID, lighting);
        // The program ends with the window.
        w->close();
    }
    if (deleted == QLatin1String("section"))
        Db::exec(QStringLiteral("Delete From PlanSection Where ID = :ID"), {{QStringLiteral("ID"), lighting}});
    else if (deleted == QLatin1String("plan"))
        Db::exec(QStringLiteral("Delete From Plans Where ID = :ID"), {{QStringLiteral("ID"), roof}});

    auto w = showWindow();
    QVERIFY(w);
    click(recentButton(*w, QStringLiteral("P1")));
    TdmPlan &dm = *w->dmPlan();
    QCOMPARE(w->controls().dbluPlan->currentText(), plan);
    QCOMPARE(w->controls().dbluSection->currentText(), section);
    QCOMPARE(dm.qryPlan.asString(QStringLiteral("DESCRIPTION")), plan);
    QCOMPARE(dm.qrySection.asString(QStringLiteral("DESCRIPTION")), section);
    QCOMPARE(dm.FPlanID, dm.qryPlan.asInt(QStringLiteral("ID")));
    QCOMPARE(dm.FPlanSectionID, dm.qrySection.asInt(QStringLiteral("ID")));
    QVERIFY(m_prompts->shown.isEmpty());
}

// Where one user was is this user's own: another seat (another user's settings) opens the
// project where it was itself, and moving there changes nothing for the first.
void TestProjectWindow::anotherSeatKeepsItsOwnPlace()
{
    addSection(addPlan(QStringLiteral("Basement")), QStringLiteral("Drainage"));
    const int roof = addPlan(QStringLiteral("Roof"));
    addSection(roof, QStringLiteral("Cabling"));
    addSection(roof, QStringLiteral("Lighting"));
    const QByteArray ownConfig = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir otherUser;
    QVERIFY(otherUser.isValid());
    const auto asOtherSeat = [&](bool on) { qputenv("XDG_CONFIG_HOME", on ? otherUser.path().toUtf8() : ownConfig); };

    auto mine = showWindow();
    QVERIFY(mine);
    click(recentButton(*mine, QStringLiteral("P1")));
    choose(mine->controls().dbluPlan, QStringLiteral("Roof"));
    choose(mine->controls().dbluSection, QStringLiteral("Lighting"));
    mine->CloseAllFiles();

    asOtherSeat(true);
    auto other = showWindow();
    asOtherSeat(false);
    QVERIFY(other);
    QVERIFY(other->FViewMemoryFile != mine->FViewMemoryFile);
    click(recentButton(*other, QStringLiteral("P1")));
    QCOMPARE(other->controls().dbluPlan->currentText(), QStringLiteral("Basement"));
    QCOMPARE(other->controls().dbluSection->currentText(), QStringLiteral("Drainage"));
    choose(other->controls().dbluPlan, QStringLiteral("Roof"));
    QCOMPARE(other->controls().dbluSection->currentText(), QStringLiteral("Cabling"));
    other->CloseAllFiles();

    click(recentButton(*mine, QStringLiteral("P1")));
    QCOMPARE(mine->controls().dbluPlan->currentText(), QStringLiteral("Roof"));
    QCOMPARE(mine->controls().dbluSection->currentText(), QStringLiteral("Lighting"));
    other->OpenRecentProject(QStringLiteral("P1"));
    QCOMPARE(other->controls().dbluSection->currentText(), QStringLiteral("Cabling"));
    QVERIFY(m_prompts->shown.isEmpty());
}

QTEST_MAIN(TestProjectWindow)
#include "tst_projectwindow.moc"
