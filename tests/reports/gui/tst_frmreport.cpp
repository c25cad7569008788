/*
 * Drives the Reports window against a fixture project in a test database. The plan data module is
 * positioned once, on the ground plan and the power section. ScriptedPrompts queues answers for
 * file dialogs and records every message box. onNextModal answers the export and layout dialogs,
 * which block inside the call under test. initTestCase builds the shared environment once, and
 * init restores the settings file, the exports folder and the current plan and section before each
 * test. makeWindow replaces the preview and print hooks with ones that fail the test, so a test
 * that expects output installs its own.
 */
#include "BoqExpected.h"
#include "IniFile.h"
#include "ModalHelper.h"
#include "ReportExportDialog.h"
#include "ReportFixture.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmReport.h"
#include "TfrmReportLayout.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>

using namespace BoqExpected;

// The Reports window over a real project: its settings, the three scopes and two kinds of
// report to the screen, the printer, files of every type and e-mail, the save dialog's rules
// and the layout values it applies.
class TestFrmReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void settingsReadAndWritten_data();
    void settingsReadAndWritten();
    void reportsToFile_data();
    void reportsToFile();
    void saveDialogRules_data();
    void saveDialogRules();
    void htmlAndOtherTypes_data();
    void htmlAndOtherTypes();
    void screenAndPrinter();
    void emailAttachesTheExport();
    void firstScopeChosenAtOpening();
    void missingTemplateIsReported();
    void layoutDialogValuesApplied();

private:
    std::unique_ptr<TfrmReport> makeWindow();
    void select(TfrmReport &frm, int entry);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TdmPlan> m_plan;
    TFolders m_folders;
    QString m_exports;
};

void TestFrmReport::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // The error text is passed along so that a failed connection says why.
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    ReportFixture::createBoqProject();
    m_plan = std::make_unique<TdmPlan>();
    // The header and the plan list are selected before locate, which needs qryPlan open.
    m_plan->SelectHeader(ReportFixture::kProject);
    m_plan->SelectPlans(ReportFixture::kProject);
    QVERIFY(m_plan->qryPlan.locate(QStringLiteral("ID"), ReportFixture::kPlanGround));
    // The report templates are read from the resources in the source tree named by QVX_SOURCE_DIR.
    m_folders.ReportDir = qEnvironmentVariable("QVX_SOURCE_DIR") + QStringLiteral("/resources/Reports");
    m_folders.ProgramIni = m_env->path(QStringLiteral("iSettings.ini"));
    m_exports = m_env->path(QStringLiteral("Exports"));
    QDir().mkpath(m_exports);
    m_folders.ExportDir = m_exports;
}

void TestFrmReport::init()
{
    // Each test starts with no settings file and an empty exports folder, so the file lists and
    // stored values it checks come from that test alone.
    QFile::remove(m_folders.ProgramIni);
    QDir(m_exports).removeRecursively();
    QDir().mkpath(m_exports);
    // reportsToFile changes these ids, so they are reset here.
    m_plan->FPlanID = ReportFixture::kPlanGround;
    m_plan->FPlanSectionID = ReportFixture::kSectionPower;
}

void TestFrmReport::cleanupTestCase()
{
    // Released in reverse order of creation: the plan module, then the database.
    m_plan.reset();
    m_db.reset();
}

std::unique_ptr<TfrmReport> TestFrmReport::makeWindow()
{
    auto frm = std::make_unique<TfrmReport>(m_plan.get(), m_folders);
    frm->PlanText = QStringLiteral("Ground Floor");
    frm->SectionText = QStringLiteral("Power");
    // A test that expects neither a preview nor a printout fails as soon as one is made.
    frm->previewReport = [](const PreparedReport &) { QFAIL("no preview expected"); };
    frm->printReport = [](const PreparedReport &, bool) {
        // QFAIL expands to a return with no value, which cannot compile in a lambda that returns
        // bool, so it runs inside an inner void lambda.
        [] { QFAIL("no printing expected"); }();
        return false;
    };
    return frm;
}

void TestFrmReport::select(TfrmReport &frm, int entry)
{
    // Entries are 1-based. The check that the item's StateRole equals the entry ties each tree
    // position to its scope number before the test relies on it.
    QTreeWidgetItem *item = frm.tvReports->topLevelItem(entry - 1);
    QCOMPARE(item->data(0, TfrmReport::StateRole).toInt(), entry);
    // The item is made current and also selected: with the selection cleared, Report reports
    // nothing (see firstScopeChosenAtOpening).
    frm.tvReports->setCurrentItem(item);
    item->setSelected(true);
}

void TestFrmReport::settingsReadAndWritten_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("planItems");
    QTest::addColumn<bool>("costTicked");
    QTest::addColumn<bool>("timeTicked");
    QTest::addColumn<bool>("planItemsChosen");
    // Null strings mean the settings file is never written, which leaves MarginTitle at 0.
    QTest::newRow("nothing stored") << QString() << QString() << QString() << false << false << false;
    QTest::newRow("all True") << "True"
                              << "True"
                              << "True" << true << true << true;
    // Only the exact text "True" ticks a box; "true", "1" and "Yes" all read as unticked.
    QTest::newRow("only True counts") << "true"
                                      << "1"
                                      << "Yes" << false << false << false;
    QTest::newRow("mixed") << "False"
                           << "True"
                           << "False" << false << true << false;
}

// Opening reads the check boxes and the Display choice; closing writes them back as
// "True"/"False". The layout values come from [ReportSettings].
void TestFrmReport::settingsReadAndWritten()
{
    QFETCH(QString, cost);
    QFETCH(QString, time);
    QFETCH(QString, planItems);
    QFETCH(bool, costTicked);
    QFETCH(bool, timeTicked);
    QFETCH(bool, planItemsChosen);

    IniFile ini(m_folders.ProgramIni);
    const QString s = QStringLiteral("QVXReportSettings");
    if (!cost.isNull()) {
        ini.writeString(s, QStringLiteral("ShowCostChecked"), cost);
        ini.writeString(s, QStringLiteral("ShowTimeChecked"), time);
        ini.writeString(s, QStringLiteral("PlanItemsChecked"), planItems);
        ini.writeInteger(QStringLiteral("ReportSettings"), QStringLiteral("MarginTitle"), 11);
    }
    auto frm = makeWindow();
    QCOMPARE(frm->windowTitle(), QStringLiteral("Reports"));
    QCOMPARE(frm->cbShowCost->isChecked(), costTicked);
    QCOMPARE(frm->cbShowTime->isChecked(), timeTicked);
    QCOMPARE(frm->rbPlanItems->isChecked(), planItemsChosen);
    QCOMPARE(frm->rbDetailedItems->isChecked(), !planItemsChosen);
    // The remaining choices have fixed defaults, whatever the settings file holds.
    QVERIFY(frm->rbScreen->isChecked());
    QVERIFY(frm->cbShowSetup->isChecked());
    QVERIFY(!frm->cbShowExportOptions->isChecked());
    QVERIFY(frm->rbPdf->isChecked());
    QCOMPARE(frm->SaveDialogFilterIndex, 1);
    QCOMPARE(frm->FMarginTitle, cost.isNull() ? 0 : 11);
    QCOMPARE(frm->FOverlayHeight, 292);

    frm->show();
    // Cost is flipped and time left alone, so the read-back shows that closing saves the current
    // ticks, not the ones read at opening. Plan Items is clicked so that it always saves as True.
    frm->cbShowCost->setChecked(!costTicked);
    frm->rbPlanItems->click();
    frm->close();
    QCOMPARE(ini.readString(s, QStringLiteral("ShowCostChecked")), costTicked ? "False" : "True");
    QCOMPARE(ini.readString(s, QStringLiteral("ShowTimeChecked")), timeTicked ? "True" : "False");
    QCOMPARE(ini.readString(s, QStringLiteral("PlanItemsChecked")), QStringLiteral("True"));
}

void TestFrmReport::reportsToFile_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("planItems");
    QTest::addColumn<int>("planId");
    QTest::addColumn<int>("sectionId");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("fileName");
    // Entries 1, 2 and 3 are the project, the ground plan and the power section; both report kinds
    // are run at all three.
    const int g = ReportFixture::kPlanGround, s = ReportFixture::kSectionPower;
    QTest::newRow("plan items, all plans") << 1 << true << g << s << int(Project) << "BOQ Test - All Plans.csv";
    QTest::newRow("plan items, plan") << 2 << true << g << s << int(GroundPlan)
                                      << "BOQ Test - Ground Floor - All Sections.csv";
    QTest::newRow("plan items, section") << 3 << true << g << s << int(PowerSection)
                                         << "BOQ Test - Ground Floor - Power.csv";
    QTest::newRow("materials, all plans") << 1 << false << g << s << int(Project) << "BOQ Test - All Plans.csv";
    QTest::newRow("materials, plan") << 2 << false << g << s << int(GroundPlan)
                                     << "BOQ Test - Ground Floor - All Sections.csv";
    QTest::newRow("materials, section") << 3 << false << g << s << int(PowerSection)
                                        << "BOQ Test - Ground Floor - Power.csv";
    // With no current plan (-1), entry 2 reports the whole project, but the suggested file name
    // still reads Ground Floor - All Sections.
    QTest::newRow("no current plan: the project")
        << 2 << false << -1 << 0 << int(Project) << "BOQ Test - Ground Floor - All Sections.csv";
    // With no current section (0), entry 3 reports the plan, while the file name still names the
    // section.
    QTest::newRow("no current section: the plan")
        << 3 << true << g << 0 << int(GroundPlan) << "BOQ Test - Ground Floor - Power.csv";
}

// With "Show Export Options" no save dialog is asked: the file is the suggested name (exports
// folder, the project code and what the report covers) with the type's extension, written after
// the exporter's own dialog, and a short box says where it went. Its rows are the hand-worked bills.
void TestFrmReport::reportsToFile()
{
    QFETCH(int, entry);
    QFETCH(bool, planItems);
    QFETCH(int, planId);
    QFETCH(int, sectionId);
    QFETCH(int, scope);
    QFETCH(QString, fileName);

    // The ids are set before the window is made.
    m_plan->FPlanID = planId;
    m_plan->FPlanSectionID = sectionId;
    // The prompt recorder is created before the window so it catches every message box the report
    // raises.
    ScriptedPrompts prompts;
    auto frm = makeWindow();
    frm->cbShowCost->setChecked(true);
    frm->cbShowTime->setChecked(true);
    (planItems ? frm->rbPlanItems : frm->rbDetailedItems)->click();
    frm->rbFile->setChecked(true);
    frm->rbCsv->click();
    frm->cbShowExportOptions->setChecked(true);
    select(*frm, entry);
    QString presetName;
    // Registered before btnReportClick because the export dialog is modal. The timer polls every
    // 10 ms, reads the dialog's preset file name and accepts it unchanged.
    onNextModal<ReportExportDialog>([&](ReportExportDialog *d) {
        presetName = d->findChild<QLineEdit *>()->text();
        d->accept();
    });
    frm->btnReportClick();

    const QString path = m_exports + QLatin1Char('/') + fileName;
    // The message shows the path with native separators; presetName and lastExport use '/'.
    QCOMPARE(prompts.messages(), QStringList{"Exported to " + QDir::toNativeSeparators(path)});
    QCOMPARE(presetName, path);
    QCOMPARE(frm->lastExport(), QStringList{path});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The CSV is compared byte for byte with the hand-worked bill of the same kind and scope.
    QCOMPARE(f.readAll(), csv(planItems ? BoqExpected::planItems(Scope(scope)) : materials(Scope(scope))));
    // The data are closed again after the command.
    QVERIFY(!frm->dmReport.qryReport.isOpen());
    QVERIFY(!frm->dmReport.mtblReport.isOpen());
}

void TestFrmReport::saveDialogRules_data()
{
    QTest::addColumn<QStringList>("answers"); // "" = cancel
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<bool>("asked");      // the extension information box
    QTest::addColumn<QString>("written"); // relative to the exports folder, "" = nothing
    QTest::newRow("plain name") << QStringList{"bill"} << 1 << false << "bill.pdf";
    // An empty answer cancels the dialog, and nothing is written.
    QTest::newRow("cancelled") << QStringList{""} << 1 << false << "";
    QTest::newRow("the chosen type's extension") << QStringList{"bill.pdf"} << 1 << false << "bill.pdf";
    // A name ending in the chosen extension keeps its stem, but the extension is written in lower
    // case.
    QTest::newRow("the chosen type's extension in capitals") << QStringList{"Bill.PDF"} << 1 << false << "Bill.pdf";
    QTest::newRow("another extension, then a plain name")
        << QStringList{"bill.csv", "bill2"} << 2 << true << "bill2.pdf";
    // On the second try, a foreign extension is no longer refused: the name is kept as typed and
    // .pdf is appended.
    QTest::newRow("another extension twice: used as typed")
        << QStringList{"bill.csv", "bill2.rtf"} << 2 << true << "bill2.rtf.pdf";
    QTest::newRow("another extension, then cancelled") << QStringList{"bill.csv", ""} << 2 << true << "";
}

// The save dialog starts in the exports folder with the suggested name (the project code, then
// what the report covers), offers the four types with the chosen one selected and no default
// extension; a name with the chosen type's extension is taken as it is, one with another
// extension is asked for once more. A written file is confirmed with its path.
void TestFrmReport::saveDialogRules()
{
    QFETCH(QStringList, answers);
    QFETCH(int, dialogs);
    QFETCH(bool, asked);
    QFETCH(QString, written);

    ScriptedPrompts prompts;
    for (const QString &a : answers)
        prompts.file(a.isEmpty() ? std::nullopt : std::optional<QString>(m_exports + QLatin1Char('/') + a));
    auto frm = makeWindow();
    frm->rbFile->setChecked(true);
    select(*frm, 1);
    frm->btnReportClick();

    // No prompt went unanswered and every queued answer was used, so the dialog count matches the
    // answers.
    QCOMPARE(prompts.unexpected, QStringList());
    QCOMPARE(prompts.pending(), 0);
    int saves = 0;
    for (const auto &s : prompts.shown) {
        if (s.what != QLatin1String("save"))
            continue;
        // Only the first save dialog is checked for its folder and suggested name; every save
        // dialog is checked for its filters.
        if (saves++ == 0) {
            QCOMPARE(s.file.directory, m_exports);
            QCOMPARE(s.file.fileName, m_exports + QStringLiteral("/BOQ Test - All Plans"));
        }
        QCOMPARE(s.file.filter, QStringLiteral("Portable document format (*.pdf);;Comma Seperated variables (*.csv);;"
                                               "Rich Text File (*.rtf);;Hypertext Markup Language (*.html)"));
        QCOMPARE(s.file.selectedFilter, QStringLiteral("Portable document format (*.pdf)"));
        // With no default suffix, the window appends the extension itself, which the file name
        // rules above depend on.
        QVERIFY(s.file.defaultSuffix.isEmpty());
    }
    QCOMPARE(saves, dialogs);
    QStringList messages;
    // The extension box appears only when a name with another extension was refused.
    if (asked)
        messages << "Do not include the file extention in the filename. \rRemove the file extention from "
                    "filename and 'select' required extension from dropdown list.\rThe application will "
                    "then set the correct extension";
    if (!written.isEmpty())
        messages << "Exported to " + QDir::toNativeSeparators(m_exports + QLatin1Char('/') + written);
    QCOMPARE(prompts.messages(), messages);
    const QStringList files = QDir(m_exports).entryList(QDir::Files);
    // The exports folder holds exactly the one written file, or nothing after a cancel.
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        QFile f(m_exports + QLatin1Char('/') + written);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file begins with "%PDF-".
        QVERIFY(f.read(5) == "%PDF-");
    }
}

void TestFrmReport::htmlAndOtherTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    // HTML has no start bytes to check; its contents are parsed instead.
    QTest::newRow("html") << "Html"
                          << "bill.htm" << QByteArray();
    QTest::newRow("rtf") << "Rtf"
                         << "bill.rtf" << QByteArray("{\\rtf");
    QTest::newRow("pdf") << "Pdf"
                         << "bill.pdf" << QByteArray("%PDF-");
}

// Each type goes to its own extension, HTML to ".htm" although the dialog shows "*.html"; the
// HTML page holds the bill (read back as XML: header texts, rows and totals in their cells).
void TestFrmReport::htmlAndOtherTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);

    ScriptedPrompts prompts;
    // A bare name is given, so each file's extension comes from the chosen type alone.
    prompts.file(m_exports + QStringLiteral("/bill"));
    auto frm = makeWindow();
    frm->cbShowCost->setChecked(true);
    frm->cbShowTime->setChecked(true);
    frm->rbDetailedItems->click();
    frm->rbFile->setChecked(true);
    // The type's radio button is found by its caption, which must equal the row's type text.
    for (QRadioButton *rb : {frm->rbPdf, frm->rbCsv, frm->rbRtf, frm->rbHtml})
        if (rb->text() == type)
            rb->click();
    // Entry 3 is the power section, which is why the expected bill is materials(PowerSection).
    select(*frm, 3);
    frm->btnReportClick();
    QCOMPARE(prompts.unexpected, QStringList());
    QCOMPARE(QDir(m_exports).entryList(QDir::Files), QStringList{file});

    QFile f(m_exports + QLatin1Char('/') + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (!start.isEmpty()) {
        QVERIFY(bytes.startsWith(start));
        return;
    }
    QStringList cells;
    QXmlStreamReader x(bytes);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"td")
            cells << x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    QVERIFY2(!x.hasError(), qPrintable(x.errorString()));
    // Empty cells are dropped, so cells that hold no text do not shift the comparison.
    cells.removeAll(QString());
    const Bill bill = materials(PowerSection);
    QStringList expected{"Bill of Quantities",
                         "Detailed Materials",
                         "Project:",
                         "BOQ Test",
                         "Date:",
                         "02/03/2026",
                         "Client:",
                         "Harbour Homes Ltd",
                         "Required:",
                         "17/04/2026",
                         "Site:",
                         "12 Quay Street, Bristol",
                         "Estimator:",
                         "J. Carter",
                         "Plan: Ground Floor   Section: Power",
                         "Qty",
                         "Part No",
                         "Description",
                         "Uom",
                         "Rate",
                         "Cost",
                         "Time (hrs)"};
    for (const Row &r : bill.rows) {
        // Empty fields such as a blank part number produce no cell and are skipped. The rate is
        // derived from cost and quantity by BoqExpected::rate.
        for (const char *t : {r.qty, r.un, r.description, r.uom})
            if (*t)
                expected << QString::fromUtf8(t);
        expected << BoqExpected::rate(r.cost, r.qty);
        for (const char *t : {r.cost, r.time})
            expected << QString::fromUtf8(t);
    }
    expected << QStringLiteral("Totals (6 lines)") << QString::fromUtf8(bill.totalCost)
             << QString::fromUtf8(bill.totalTime);
    // Only the leading cells are compared, so anything the page holds after the totals is ignored.
    QCOMPARE(cells.mid(0, expected.size()), expected);
}

// The screen shows the prepared report; the printer prints it with the print dialog exactly
// when "Show Setup" is ticked, and a later report with it ticked shows the dialog again.
void TestFrmReport::screenAndPrinter()
{
    ScriptedPrompts prompts;
    auto frm = makeWindow();
    QStringList previewed;
    // Only the texts of the first page are kept.
    frm->previewReport = [&](const PreparedReport &r) { previewed = r.pageTexts(0); };
    QList<bool> printed;
    frm->printReport = [&](const PreparedReport &r, bool dialog) {
        printed << dialog;
        // The hook's result is what the window receives from printing; here it is true only for a
        // one-page report.
        return r.pageCount() == 1;
    };
    frm->rbPlanItems->click();
    select(*frm, 2);
    frm->btnReportClick();
    QVERIFY(previewed.contains(QStringLiteral("Plan: Ground Floor   All Sections")));
    QVERIFY(previewed.contains(QStringLiteral("Take-off Plan Items")));
    QVERIFY(previewed.contains(QStringLiteral("Twin cable run")));
    // Entry 2 is the ground plan alone, so an item from the other plan must be absent.
    QVERIFY(!previewed.contains(QStringLiteral("Socket outlet 13A"))); // on the other plan

    frm->rbPrinter->setChecked(true);
    // The first print runs with Show Setup unticked and the second with it ticked, so the hook
    // records false, then true.
    frm->cbShowSetup->setChecked(false);
    select(*frm, 1);
    frm->btnReportClick();
    frm->cbShowSetup->setChecked(true);
    frm->btnReportClick();
    QCOMPARE(printed, (QList<bool>{false, true}));
    // Neither the preview nor printing raises any prompt or message.
    QVERIFY(prompts.shown.isEmpty());
}

// E-mail exports the file, then opens a new message in the mail program with that one
// attachment and nothing else filled in.
void TestFrmReport::emailAttachesTheExport()
{
    const QString bin = m_env->path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString log = m_env->path(QStringLiteral("mail.log"));
    QFile script(bin + QStringLiteral("/xdg-email"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\nexit 0\n")
                     .arg(log)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);

    ScriptedPrompts prompts;
    prompts.file(m_exports + QStringLiteral("/mailed"));
    auto frm = makeWindow();
    frm->rbEmail->setChecked(true);
    select(*frm, 1);
    frm->btnReportClick();
    // PATH is restored straight after the report, so later tests see the real one.
    qputenv("PATH", path);

    QCOMPARE(prompts.unexpected, QStringList());
    // Unlike a file export, e-mail shows no "Exported to" message.
    QCOMPARE(prompts.messages(), QStringList());
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // The argument list is compared whole, so any subject, recipient or body argument would fail
    // it.
    QCOMPARE(args, (QStringList{"--utf8", "--attach", m_exports + QStringLiteral("/mailed.pdf")}));
    QVERIFY(QFileInfo::exists(m_exports + QStringLiteral("/mailed.pdf")));
    QVERIFY(frm->FHtml.isEmpty());
}

// The window opens with "All Plans - All Sections" chosen, so Report reports at once; with
// no scope chosen, Report says what to choose and reports nothing.
void TestFrmReport::firstScopeChosenAtOpening()
{
    ScriptedPrompts prompts;
    auto frm = makeWindow();
    QStringList previewed;
    frm->previewReport = [&](const PreparedReport &r) { previewed = r.pageTexts(0); };
    frm->rbPlanItems->click();
    // At opening, exactly one item is selected, and it is the first.
    QCOMPARE(frm->tvReports->selectedItems().size(), 1);
    QCOMPARE(frm->tvReports->selectedItems().first(), frm->tvReports->topLevelItem(0));
    frm->btnReportClick();
    QVERIFY(previewed.contains(QStringLiteral("Twin cable run")));
    QVERIFY(previewed.contains(QStringLiteral("Socket outlet 13A"))); // the other plan too
    // Node is the tree item the report was run for.
    QCOMPARE(frm->Node, frm->tvReports->topLevelItem(0));
    QVERIFY(prompts.shown.isEmpty());

    // With the selection cleared, Report previews nothing and only shows the message.
    frm->tvReports->clearSelection();
    previewed.clear();
    frm->btnReportClick();
    QVERIFY(previewed.isEmpty());
    QCOMPARE(prompts.messages(), QStringList{"Choose what the report covers under Report Selection (All Plans, the "
                                             "selected plan or the selected section), then click Report."});
}

// A template that is not installed is an error the user sees; the report data are closed.
void TestFrmReport::missingTemplateIsReported()
{
    ScriptedPrompts prompts;
    QTemporaryDir empty;
    // A copy of the folders points ReportDir at an empty directory; m_folders stays unchanged for
    // the other tests.
    TFolders folders = m_folders;
    folders.ReportDir = empty.path();
    // Built directly rather than through makeWindow, so the preview and print hooks are not
    // replaced; the report must fail before reaching them.
    TfrmReport frm(m_plan.get(), folders);
    frm.cbShowCost->setChecked(true);
    select(frm, 1);
    frm.btnReportClick();
    QCOMPARE(prompts.messages().size(), 1);
    QCOMPARE(prompts.shown.first().kind, Prompts::Kind::Error);
    // With Show Cost ticked and detailed items chosen by default, the missing template must be
    // named in the error.
    QVERIFY2(prompts.messages().first().contains(QStringLiteral("qvxMaterialsCost.qrt")),
             qPrintable(prompts.messages().first()));
    QVERIFY(!frm.dmReport.mtblReport.isOpen());
}

// "Layout" takes the dialog's values when it closes (for this window only when saved for the
// session) and the next report applies them: the overlay picture and the margins.
void TestFrmReport::layoutDialogValuesApplied()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("paper.png"));
    // A small picture is saved as the overlay image so that a real file exists at its path.
    QImage img(21, 29, QImage::Format_RGB32);
    img.fill(Qt::green);
    QVERIFY(img.save(picture));

    ScriptedPrompts prompts;
    auto frm = makeWindow();
    // The dialog is filled and then closed, not accepted; with Save for Session chosen, closing is
    // enough for the window to take its values.
    onNextModal<TfrmReportLayout>([&](TfrmReportLayout *d) {
        d->cbShowOverlay->setChecked(true);
        d->edOverlayImage->setText(picture);
        d->seOverlayLeft->setValue(3);
        d->seOverlayTop->setValue(4);
        d->seOverlayWidth->setValue(100);
        d->seOverlayHeight->setValue(120);
        d->seMarginTitle->setValue(40);
        d->seMarginTop->setValue(15);
        d->seMarginBottom->setValue(30);
        d->rbSaveSession->setChecked(true);
        d->close();
    });
    frm->BtnReportLayoutClick();
    QCOMPARE(frm->FShowOverlay, true);
    QCOMPARE(frm->FOverlayImage, picture);
    QCOMPARE((QList<int>{frm->FOverlayLeft, frm->FOverlayTop, frm->FOverlayWidth, frm->FOverlayHeight,
                         frm->FMarginTitle, frm->FMarginTop, frm->FMarginBottom}),
             (QList<int>{3, 4, 100, 120, 40, 15, 30}));
    // Saving for the session leaves the settings file without MarginTop.
    QVERIFY(!IniFile(m_folders.ProgramIni).valueExists(QStringLiteral("ReportSettings"), QStringLiteral("MarginTop")));

    QRectF overlay, title, columns;
    // Keeps the rectangles of the overlay, the title and the Qty column header from the first
    // page's bands.
    frm->previewReport = [&](const PreparedReport &r) {
        for (const PreparedBand &b : r.pages[0].bands)
            for (const PreparedItem &it : b.items) {
                if (it.name == QLatin1String("pOverlay"))
                    overlay = it.rect;
                else if (it.name == QLatin1String("mTitle"))
                    title = it.rect;
                else if (it.name == QLatin1String("hQty"))
                    columns = it.rect;
            }
    };
    select(*frm, 1);
    frm->btnReportClick();
    // The overlay is placed at exactly the left, top, width and height set in the dialog.
    QCOMPARE(overlay, QRectF(3, 4, 100, 120));
    // The title's top includes the title margin of 40, and the column header's top adds the top
    // margin of 15 after the title.
    QCOMPARE(title.top(), 10.0 + 40.0);
    QCOMPARE(columns.top(), 10.0 + 40.0 + 36.0 + 15.0);
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestFrmReport)
#include "tst_frmreport.moc"
