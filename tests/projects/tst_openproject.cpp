/*
 * Drives the Open Project dialog against a real test database: which projects it lists on opening,
 * how its code, client and site filters, date range and sort order narrow the list, what Open
 * returns, and how Delete removes a project together with its take-off rows. init rebuilds five
 * PlanHeader rows dated relative to today before every test, plus one row in each take-off table
 * under AB1 and under XY1, so the date-based expectations hold whatever day the tests run. The
 * listed helper reads the PROJECT column straight from the grid's model after fetching every row,
 * and rowsOf counts a table's rows for one project.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmOpenProject.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using Answer = Prompts::Answer;
// Registers Answer with the meta-type system so QFETCH can carry it as a data column in
// deleteAsksFirst.
Q_DECLARE_METATYPE(Prompts::Answer)

// The Open Project window on a real database: the opening list, the search with its case rules
// and date range, opening, and deleting a whole project.
class TestOpenProject : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls these once before all tests, before each test, and once after all tests.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openingShowsTheLastTwelveMonths();
    void search_data();
    void search();
    void clearKeepsClientAndSite();
    void openReturnsTheCurrentRow();
    void deleteAsksFirst_data();
    void deleteAsksFirst();

private:
    // listed returns the grid's PROJECT values top to bottom; rowsOf counts one project's rows in
    // a table.
    static QStringList listed(const TfrmOpenProject &dlg);
    static int rowsOf(const QString &table, const QString &project);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

namespace
{

// Dates relative to today keep the twelve-month window splitting the rows the same way every day.
QDate daysAgo(int n)
{
    return QDate::currentDate().addDays(-n);
}

// Take-off tables holding rows per project: emptied before PlanHeader in init and checked one by
// one after a delete.
const char *const kTakeoffTables[] = {"Plans", "PlanSection", "PlanItem", "PlanItemGroup", "PlanAss"};

} // namespace

void TestOpenProject::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TestOpenProject::init()
{
    for (const char *t : kTakeoffTables)
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    Db::exec("Delete From PlanHeader");
    // Codes and clients mix capitals and lower case for the case rules; AB2 at 400 days and XY2 at
    // exactly twelve months fall outside the opening list.
    const struct {
        const char *project;
        QDate dated;
        const char *client;
        const char *site;
    } rows[] = {
        {"AB1", daysAgo(10), "Smith Ltd", "North Yard"},
        {"AB2", daysAgo(400), "smithers", "South"},
        {"ab3", daysAgo(20), "Jones", "north gate"},
        {"XY1", daysAgo(30), "Brown", "East"},
        // Exactly twelve months back is not "in the last twelve months".
        {"XY2", QDate::currentDate().addMonths(-12), "Adams", "West"},
    };
    Db::writeStep([&] {
        for (const auto &r : rows)
            Db::exec("Insert Into PlanHeader (Project, Dated, Client, Site) Values (:P, :D, :C, :S)",
                     {{"P", r.project}, {"D", r.dated}, {"C", r.client}, {"S", r.site}});
        // A take-off under two projects, for the delete.
        int id = 1;
        for (const char *p : {"AB1", "XY1"}) {
            const QVariantMap v{{"P", QString::fromLatin1(p)}, {"ID", id++}};
            Db::exec("Insert Into Plans (ID, Project, Description) Values (:ID, :P, 'Ground floor')", v);
            Db::exec("Insert Into PlanSection (ID, Project, PlanID, Description) Values (:ID, :P, :ID, 'UnSpecified')",
                     v);
            Db::exec("Insert Into PlanItem (ID, Project, PlanID, SectionID, Qty) Values (:ID, :P, :ID, :ID, 2)", v);
            Db::exec("Insert Into PlanItemGroup (ID, Project, PlanID, SectionID, ItemID, Qty) "
                     "Values (:ID, :P, :ID, :ID, :ID, 2)",
                     v);
            Db::exec("Insert Into PlanAss (ID, Project, PlanID, SectionID, ItemID, Qty) "
                     "Values (:ID, :P, :ID, :ID, :ID, 1)",
                     v);
        }
    });
}

void TestOpenProject::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

QStringList TestOpenProject::listed(const TfrmOpenProject &dlg)
{
    // The column is found by its field name rather than position, so the grid's column order does
    // not matter.
    QAbstractItemModel *m = dlg.grdProjects->model();
    int col = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Dataset::FieldNameRole).toString() == QLatin1String("PROJECT"))
            col = c;
    QStringList out;
    // The model may load rows in batches; all are fetched so rowCount covers the whole result.
    while (m->canFetchMore({}))
        m->fetchMore({});
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, col)).toString();
    return out;
}

int TestOpenProject::rowsOf(const QString &table, const QString &project)
{
    return Db::scalar(QStringLiteral("Select Count(*) From %1 Where Project = :P").arg(table), {{"P", project}})
        .toInt();
}

void TestOpenProject::openingShowsTheLastTwelveMonths()
{
    ScriptedPrompts prompts;
    TfrmOpenProject dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Search - Displaying Projects Opened In The Last 12 Months"));
    // Only AB1, XY1 and ab3 are within twelve months, listed by code with capitals before lower
    // case.
    QCOMPARE(listed(dlg), (QStringList{"AB1", "XY1", "ab3"}));
    // The last row is the current one.
    QCOMPARE(dlg.dmPlan()->qryHeader.asString("PROJECT"), QStringLiteral("ab3"));
    // The start date opens at a fixed early date and the finish at today, with project order
    // chosen.
    QCOMPARE(dlg.edDateStart->date(), QDate(2000, 1, 2));
    QCOMPARE(dlg.edDateFinish->date(), QDate::currentDate());
    QVERIFY(dlg.rbProject->isChecked());
    QVERIFY(prompts.shown.isEmpty());
}

void TestOpenProject::search_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expected");

    // start matches the early date the dialog opens with, so only the finish date narrows most
    // rows.
    const QDate start(2000, 1, 2), today = QDate::currentDate();
    // Finish 15 days back drops AB1 at 10 days yet keeps AB2 and XY2, which the opening list
    // hides: a search has no twelve-month limit.
    QTest::newRow("no filter still keeps to the dates")
        << ""
        << ""
        << "" << start << daysAgo(15) << "Project" << QStringList{"AB2", "XY1", "XY2", "ab3"};
    // The code filter keeps case: ab finds only ab3, AB finds AB1 and AB2 but not ab3.
    QTest::newRow("code as typed, lower case") << "ab"
                                               << ""
                                               << "" << start << today << "Project" << QStringList{"ab3"};
    QTest::newRow("code as typed, capitals") << "AB"
                                             << ""
                                             << "" << start << today << "Project" << QStringList{"AB1", "AB2"};
    // Client and site filters ignore case: smi matches Smith Ltd and smithers, NORTH matches North
    // Yard and north gate.
    QTest::newRow("client in any case") << ""
                                        << "smi"
                                        << "" << start << today << "Project" << QStringList{"AB1", "AB2"};
    QTest::newRow("site in any case") << ""
                                      << ""
                                      << "NORTH" << start << today << "Project" << QStringList{"AB1", "ab3"};
    // Filters combine: code AB with client SMITHERS leaves only AB2.
    QTest::newRow("code and client together") << "AB"
                                              << "SMITHERS"
                                              << "" << start << today << "Project" << QStringList{"AB2"};
    // XY1 at 30 days and AB1 at 10 days sit on the ends and are included; moving each end a day
    // inward leaves only ab3 at 20 days.
    QTest::newRow("both end dates included")
        << ""
        << ""
        << "" << daysAgo(30) << daysAgo(10) << "Project" << QStringList{"AB1", "XY1", "ab3"};
    QTest::newRow("a day inside each end") << ""
                                           << ""
                                           << "" << daysAgo(29) << daysAgo(11) << "Project" << QStringList{"ab3"};
    // Oldest first: AB2 at 400 days, XY2 at twelve months, then XY1, ab3 and AB1 at 30, 20 and 10
    // days.
    QTest::newRow("ordered by date") << ""
                                     << ""
                                     << "" << start << today << "Date"
                                     << QStringList{"AB2", "XY2", "XY1", "ab3", "AB1"};
    // By client: Adams, Brown, Jones, Smith Ltd, smithers.
    QTest::newRow("ordered by client") << ""
                                       << ""
                                       << "" << start << today << "Client"
                                       << QStringList{"XY2", "XY1", "ab3", "AB1", "AB2"};
    // A filter shaped like SQL is searched for as literal text and finds nothing.
    QTest::newRow("quotes in the filter are only text") << "AB' OR 'A'='A"
                                                        << ""
                                                        << "" << start << today << "Project" << QStringList();
}

void TestOpenProject::search()
{
    QFETCH(QString, project);
    QFETCH(QString, client);
    QFETCH(QString, site);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, order);
    QFETCH(QStringList, expected);

    ScriptedPrompts prompts;
    TfrmOpenProject dlg;
    dlg.edDateStart->setDate(from);
    dlg.edDateFinish->setDate(to);
    // Picks the radio button named in the order column, with project order when it is neither Date
    // nor Client.
    QRadioButton *rb = order == "Date" ? dlg.rbDate : order == "Client" ? dlg.rbClient : dlg.rbProject;
    rb->click(); // a click on an order searches at once
    // Once a search has run the title changes from the opening one.
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Open Project - Displaying: Current Seletion Criteria"));
    // Typing in a filter searches at once too.
    dlg.edProject->setText(project);
    dlg.edCustomer->setText(client);
    dlg.edSite->setText(site);
    QCOMPARE(listed(dlg), expected);
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.messages().join('|')));
}

void TestOpenProject::clearKeepsClientAndSite()
{
    ScriptedPrompts prompts;
    TfrmOpenProject dlg;
    // Finish 15 days back, client smi and code AB1: AB1 is only 10 days old, so nothing matches.
    dlg.edDateFinish->setDate(daysAgo(15));
    dlg.edCustomer->setText("smi");
    dlg.edProject->setText("AB1");
    QCOMPARE(listed(dlg), QStringList());
    dlg.btnClear->click();
    // The search ran with the dates as they stood, then the dates were reset.
    QCOMPARE(listed(dlg), QStringList{"AB2"});
    QCOMPARE(dlg.edProject->text(), QString());
    QCOMPARE(dlg.edCustomer->text(), QStringLiteral("smi"));
    QCOMPARE(dlg.edDateStart->date(), QDate(2000, 1, 1));
    QCOMPARE(dlg.edDateFinish->date(), QDate::currentDate());
    // Search now uses the reset dates, bringing AB1 back beside AB2.
    dlg.btnSearch->click();
    QCOMPARE(listed(dlg), (QStringList{"AB1", "AB2"}));
}

void TestOpenProject::openReturnsTheCurrentRow()
{
    ScriptedPrompts prompts;
    {
        TfrmOpenProject dlg;
        dlg.show();
        dlg.edProject->setText("XY");
        // The XY filter lists XY1 then XY2; moving to the last row makes XY2 current, so the
        // double click must change the current row.
        dlg.dmPlan()->qryHeader.last();
        QCOMPARE(dlg.dmPlan()->qryHeader.asString("PROJECT"), QStringLiteral("XY2"));
        const int id = Db::scalar("Select ID From PlanHeader Where Project = 'XY1'").toInt();
        // A double click on a row opens that row.
        const QModelIndex cell = dlg.grdProjects->model()->index(0, 0);
        const QPoint at = dlg.grdProjects->visualRect(cell).center();
        QTest::mouseClick(dlg.grdProjects->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(dlg.grdProjects->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ProjectName(), QStringLiteral("XY1"));
        // Compared with the ID read from the database for XY1.
        QCOMPARE(dlg.ProjectID(), id);
    }
    {
        TfrmOpenProject dlg;
        // With an empty list Open still accepts, returning an empty name and ID 0.
        dlg.edProject->setText("NONE");
        QCOMPARE(listed(dlg), QStringList());
        dlg.btnOpen->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.ProjectName(), QString());
        QCOMPARE(dlg.ProjectID(), 0);
    }
}

void TestOpenProject::deleteAsksFirst_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::newRow("no keeps the project") << Answer::No;
    QTest::newRow("yes deletes all of it") << Answer::Yes;
}

void TestOpenProject::deleteAsksFirst()
{
    QFETCH(Answer, answer);
    ScriptedPrompts prompts;
    prompts.answer(answer);
    TfrmOpenProject dlg;
    // locate makes AB1 the current row, the one Delete acts on.
    QVERIFY(dlg.dmPlan()->qryHeader.locate("PROJECT", "AB1"));
    dlg.btnDelete->click();

    QCOMPARE(prompts.messages(), QStringList{"Are you sure you wish to Delete this Project ?"});
    QCOMPARE(prompts.shown.first().buttons, Prompts::Buttons::YesNo);
    const bool deleted = answer == Answer::Yes;
    QCOMPARE(rowsOf("PlanHeader", "AB1"), deleted ? 0 : 1);
    // On Yes every take-off table loses AB1's row, while XY1's rows stay with either answer.
    for (const char *t : kTakeoffTables) {
        QCOMPARE(rowsOf(QLatin1String(t), "AB1"), deleted ? 0 : 1);
        QCOMPARE(rowsOf(QLatin1String(t), "XY1"), 1);
    }
    // The list reflects the answer afterwards and the dialog ends enabled.
    QCOMPARE(listed(dlg), deleted ? (QStringList{"XY1", "ab3"}) : (QStringList{"AB1", "XY1", "ab3"}));
    QVERIFY(dlg.isEnabled());
}

QTEST_MAIN(TestOpenProject)
#include "tst_openproject.moc"
