#include "DataModuleConnection.h"
#include "Db.h"
#include "DbLookupCombo.h"
#include "ModalHelper.h"
#include "PlanView.h"
#include "ReportExportDialog.h"
#include "ReportFixture.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"
#include "TfrmMainReports.h"
#include "TfrmReport.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

// The main window's report commands once the program has wired them: the Reports window over
// the open project with the selectors' texts, and the plan exported as JPEG or PDF to the
// exports folder under the project's name.
class TestMainReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void reportsWindowOpensOnTheProject();
    void planExports_data();
    void planExports();

private:
    std::unique_ptr<TfrmMain> openWindow();

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

void TestMainReports::initTestCase()
{
    // The program folder holds the installed Reports/ folder.
    QVERIFY(QFileInfo::exists(qEnvironmentVariable("QVX_PROG_DIR") + QStringLiteral("/Reports/JpgPdf.qrt")));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
    ReportFixture::createBoqProject();
}

void TestMainReports::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

std::unique_ptr<TfrmMain> TestMainReports::openWindow()
{
    auto w = std::make_unique<TfrmMain>();
    WireReportCommands(*w);
    w->OpenRecentProject(ReportFixture::kProject);
    return w;
}

void TestMainReports::reportsWindowOpensOnTheProject()
{
    ScriptedPrompts prompts;
    auto w = openWindow();
    QVERIFY(w->actions().acReports->isEnabled());
    QString plan, section, project;
    bool modal = false;
    onNextModal<TfrmReport>([&](TfrmReport *frm) {
        plan = frm->PlanText;
        section = frm->SectionText;
        project = frm->dmPlan()->FProject;
        modal = frm->isModal();
        frm->close();
    });
    w->actions().acReports->trigger();
    QCOMPARE(project, ReportFixture::kProject);
    QVERIFY(modal);
    QCOMPARE(plan, w->controls().dbluPlan->currentText());
    QCOMPARE(section, w->controls().dbluSection->currentText());
    QVERIFY(!plan.isEmpty());
    QCOMPARE(prompts.messages(), QStringList());
}

void TestMainReports::planExports_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg") << "acExportJpeg"
                          << ".jpg";
    QTest::newRow("pdf") << "acExportPdf"
                         << ".pdf";
}

// The exporter's dialog offers the project's and the open plan's names in the exports folder; the file is written and
// the stored picture cleared.
void TestMainReports::planExports()
{
    QFETCH(QString, action);
    QFETCH(QString, extension);

    ScriptedPrompts prompts;
    auto w = openWindow();
    const QString file = QStringLiteral("BOQ Test - ") + w->controls().dbluPlan->currentText() + extension;
    w->pages().planView->setImage(ReportFixture::planPicture(800, 600));
    QString preset;
    onNextModal<ReportExportDialog>([&](ReportExportDialog *d) {
        preset = d->findChild<QLineEdit *>()->text();
        d->accept();
    });
    w->runCommand(w->findChild<QAction *>(action));
    const QString path = w->folders().ExportDir + QLatin1Char('/') + file;
    QCOMPARE(prompts.messages(), QStringList{"Exported to " + QDir::toNativeSeparators(path)});
    QCOMPARE(preset, path);
    QVERIFY(QFileInfo(path).size() > 0);
    QCOMPARE(Db::scalar(QStringLiteral("Select Count(*) From Plans Where IMGEXPORT Is Not Null")).toInt(), 0);
}

QTEST_MAIN(TestMainReports)
#include "tst_mainreports.moc"
