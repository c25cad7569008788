/*
 * Drives the Database window's Reports page the way a user would, through its list entries, output
 * radio buttons, report button and layout dialog, and checks the files, dialogs and hooks that
 * result. initTestCase seeds known customers, a site and supplier details once, and init empties
 * the exports folder before each test so folder listings show only that test's files. Each test
 * opens a fresh window through openReports, whose preview, print and mail hooks fail on any call;
 * a test that expects output replaces the hook it needs. ScriptedPrompts queues the names the file
 * dialogs return and records what was shown, which tests compare at the end.
 */
#include "DbWindowFixture.h"
#include "PreparedReport.h"
#include "ReportExportDialog.h"
#include "ScriptedPrompts.h"
#include "TfmDbSearch.h"
#include "TfrmReportLayout.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

using namespace DbWindowFixture;

// The Database window's "Reports" page: the customer, site and supplier lists to the screen,
// the printer, files and e-mail, with the save dialog's rules and the layout values.
class TestDatabaseReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void listsExported_data();
    void listsExported();
    void nameWithExtensionAskedAgain_data();
    void nameWithExtensionAskedAgain();
    void exportOptionsUseTheSuggestedName();
    void screenPrinterAndEmail();
    void nothingSelectedDoesNothing();
    void layoutValuesApplied();

private:
    // Returns a window already switched to the Reports page, with every output hook set to fail
    // the test if called.
    std::unique_ptr<TfrmDatabase> openReports();
    // Makes the one tree entry whose text matches exactly both current and selected.
    static void select(TfrmDatabase &w, const QString &entry);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    // Export folder taken from the environment's folders; init wipes and recreates it before every
    // test.
    QString m_exports;
};

void TestDatabaseReports::initTestCase()
{
    // Fixes the default locale to UK English so locale-dependent text does not vary with the
    // machine the suite runs on.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // Aborts initTestCase with the database's own error text, so no test runs without a
    // connection.
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_exports = folders(*m_env).ExportDir;
    seed();
    // These rows replace whatever seed() left in SITE and CUSTOMER, so the export tests can look
    // for exactly these names and towns.
    Db::exec("DELETE FROM SITE");
    Db::exec("DELETE FROM CUSTOMER");
    // Both customers share the town Leeds, which the customer exports are expected to contain.
    for (const char *n : {"Harbour Build Ltd", "Zenith Homes"})
        Db::exec("INSERT INTO CUSTOMER (NAME, TOWN, PHONE) VALUES (:N, 'Leeds', '0113 000')", {{"N", n}});
    Db::exec("INSERT INTO SITE (NAME, TOWN, CONTRACT_REF) VALUES ('Mill Lane', 'York', 'C-77')");
    Db::exec("UPDATE SUPPLIER SET TOWN = 'Hull', EMAIL = 'sales@wholesale.example' WHERE ID = 2");
}

void TestDatabaseReports::cleanupTestCase()
{
    m_db.reset();
}

void TestDatabaseReports::init()
{
    // Removing and recreating the folder means entryList in a test sees only the files that test
    // wrote.
    QDir(m_exports).removeRecursively();
    QDir().mkpath(m_exports);
}

std::unique_ptr<TfrmDatabase> TestDatabaseReports::openReports()
{
    auto w = openWindow(*m_env);
    // Ctrl+R from the item-code edit switches the window to the Reports page, which listsExported
    // confirms through pcMain.
    QTest::keyClick(w->fmDbSearch->edItemCode, Qt::Key_R, Qt::ControlModifier);
    w->previewReport = [](const PreparedReport &) { QFAIL("no preview expected"); };
    w->printReport = [](const PreparedReport &, bool) {
        // QFAIL expands to a bare return, which cannot appear in a lambda returning bool, so it
        // runs in an inner void lambda and the outer one returns false.
        [] { QFAIL("no printing expected"); }();
        return false;
    };
    w->mailReport = [](const QString &) { QFAIL("no mail expected"); };
    return w;
}

void TestDatabaseReports::select(TfrmDatabase &w, const QString &entry)
{
    const QList<QTreeWidgetItem *> items = w.tvReports->findItems(entry, Qt::MatchExactly);
    // On a mismatch QCOMPARE returns from select before items.first() is reached; the failure is
    // recorded and the calling test goes on.
    QCOMPARE(items.size(), 1);
    w.tvReports->setCurrentItem(items.first());
    items.first()->setSelected(true);
}

void TestDatabaseReports::listsExported_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected"); // texts the export holds
    const QStringList customers{"Harbour Build Ltd", "Zenith Homes", "Leeds"};
    const QStringList sites{"Mill Lane", "York", "C-77"};
    const QStringList suppliers{"Unspecified", "Wholesale Ltd", "sales@wholesale.example"};
    // Each list entry is exported once per kind, and both kinds must hold the same texts.
    QTest::newRow("Customers as PDF") << "Customers" << "Pdf" << customers;
    QTest::newRow("Customers as CSV") << "Customers" << "Csv" << customers;
    QTest::newRow("Sites as PDF") << "Sites" << "Pdf" << sites;
    QTest::newRow("Sites as CSV") << "Sites" << "Csv" << sites;
    QTest::newRow("Suppliers as PDF") << "Suppliers" << "Pdf" << suppliers;
    QTest::newRow("Suppliers as CSV") << "Suppliers" << "Csv" << suppliers;
}

// "File": the save dialog starts in the exports folder on a space and the entry's name, its
// type follows the export kind, and the file gets the kind's extension.
void TestDatabaseReports::listsExported()
{
    QFETCH(QString, entry);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    ScriptedPrompts prompts;
    auto w = openReports();
    QCOMPARE(w->pcMain->currentIndex(), int(TfrmDatabase::pgReports));
    select(*w, entry);
    w->rbFile->setChecked(true);
    QRadioButton *rb = kind == "Pdf" ? w->rbPdf : w->rbCsv;
    rb->click();
    // The answer given to the save dialog has no extension, for example exports + "/Sites list";
    // the window adds it.
    const QString base = m_exports + "/" + entry + " list";
    prompts.file(base);
    QTest::mouseClick(w->btnReport, Qt::LeftButton);
    QCOMPARE(prompts.messages(), QStringList());
    QCOMPARE(prompts.shown.size(), 1);
    const Prompts::FileDialog &d = prompts.shown.first().file;
    QCOMPARE(d.directory, m_exports);
    // The suggested name puts a space between the folder separator and the entry, as in exports +
    // "/ Customers".
    QCOMPARE(d.fileName, m_exports + "/ " + entry);
    // The filter string is every save filter joined with ";;", the separator Qt file dialogs use.
    QCOMPARE(d.filter, TfrmDatabase::saveFilters().join(";;"));
    QCOMPARE(d.selectedFilter, kind == "Pdf" ? QStringLiteral("Portable document format (*.pdf)")
                                             : QStringLiteral("Comma Seperated variables (*.csv)"));
    // The written name is the answer plus the kind's extension, such as "Sites list.csv" for the
    // Sites CSV row.
    const QString file = base + (kind == "Pdf" ? ".pdf" : ".csv");
    QCOMPARE(w->lastExport(), QStringList{file});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (kind == "Pdf") {
        QVERIFY(bytes.startsWith("%PDF"));
        // The PDF's text layer, through pdftotext when it is there.
        if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
            QProcess p;
            p.start("pdftotext", {"-layout", file, "-"});
            QVERIFY(p.waitForFinished());
            const QString text = QString::fromUtf8(p.readAllStandardOutput());
            for (const QString &e : expected)
                QVERIFY2(text.contains(e), qPrintable(e + " missing in\n" + text));
        }
    } else {
        const QString text = QString::fromUtf8(bytes);
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + " missing in\n" + text));
        // A CSV export begins with its header row.
        QVERIFY(text.startsWith("Name,Address,Town"));
    }
}

void TestDatabaseReports::nameWithExtensionAskedAgain_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("first");
    // An empty optional stands for cancelling the second dialog.
    QTest::addColumn<std::optional<QString>>("second");
    QTest::addColumn<QString>("written"); // empty: nothing
    QTest::newRow(".pdf typed") << "Pdf" << "list.pdf" << std::optional<QString>("list") << "list.pdf";
    // The second answer is taken as typed with the extension added again, so "list.pdf" becomes
    // "list.pdf.pdf" and no third dialog appears.
    QTest::newRow("second with an extension is used") << "Pdf" << "list.pdf" << std::optional<QString>("list.pdf")
                                                      << "list.pdf.pdf";
    QTest::newRow("second cancelled") << "Csv" << "list.csv" << std::optional<QString>() << "";
    // The Html kind writes .htm, not the .html the user typed.
    QTest::newRow("html ends in .htm") << "Html" << "list.html" << std::optional<QString>("list") << "list.htm";
    // "list" has no suffix, so only one dialog appears, no message is shown, and "list.rtf" is
    // written.
    QTest::newRow("rtf") << "Rtf" << "list" << std::optional<QString>() << "list.rtf";
}

void TestDatabaseReports::nameWithExtensionAskedAgain()
{
    QFETCH(QString, kind);
    QFETCH(QString, first);
    QFETCH(std::optional<QString>, second);
    QFETCH(QString, written);
    ScriptedPrompts prompts;
    auto w = openReports();
    select(*w, "Suppliers");
    w->rbFile->setChecked(true);
    (kind == "Pdf" ? w->rbPdf : kind == "Csv" ? w->rbCsv : kind == "Html" ? w->rbHtml : w->rbRtf)->click();
    prompts.file(m_exports + "/" + first);
    // Repeats the window's rule: any suffix on the first name, like "pdf" in "list.pdf", brings
    // the warning and a second dialog.
    const bool asked = QFileInfo(first).suffix().size() > 0;
    if (asked)
        prompts.file(second ? std::optional<QString>(m_exports + "/" + *second) : std::nullopt);
    // Alt+R sent to the list is expected to run the report just as the button does.
    QTest::keyClick(w->tvReports, Qt::Key_R, Qt::AltModifier);
    const QStringList expectedMessages =
        asked ? QStringList{"Do not include the file extention in the filename. \rRemove the file extention from "
                            "filename and 'select' required extension from dropdown list.\rThe application will "
                            "then set the correct extension"}
              : QStringList();
    QCOMPARE(prompts.messages(), expectedMessages);
    // No queued answer may be left over, which proves the second dialog appeared exactly when
    // expected.
    QCOMPARE(prompts.pending(), 0);
    const QStringList files = QDir(m_exports).entryList(QDir::Files);
    // A cancelled second dialog leaves the folder empty.
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
}

// With "Show Export Options" the exporter's own dialog comes instead of the save dialog, on the
// suggested name.
void TestDatabaseReports::exportOptionsUseTheSuggestedName()
{
    ScriptedPrompts prompts;
    auto w = openReports();
    select(*w, "Customers");
    w->rbFile->setChecked(true);
    w->cbShowExportOptions->setChecked(true);
    bool shown = false;
    // Accepting the exporter's dialog lets the export go ahead without any save dialog.
    onNextModal<ReportExportDialog>([&](ReportExportDialog *d) {
        shown = true;
        d->accept();
    });
    w->btnReportClick();
    QVERIFY(shown);
    QVERIFY(prompts.shown.isEmpty());
    // No kind is clicked here, and the result uses PDF together with the suggested name, leading
    // space included.
    QCOMPARE(w->lastExport(), QStringList{m_exports + "/ Customers.pdf"});
    QVERIFY(QFileInfo::exists(m_exports + "/ Customers.pdf"));
}

void TestDatabaseReports::screenPrinterAndEmail()
{
    ScriptedPrompts prompts;
    auto w = openReports();
    int previews = 0;
    QList<bool> prints;
    QStringList mailed;
    w->previewReport = [&](const PreparedReport &r) {
        ++previews;
        QVERIFY(r.pageCount() >= 1);
    };
    w->printReport = [&](const PreparedReport &, bool showDialog) {
        prints << showDialog;
        return true;
    };
    w->mailReport = [&](const QString &file) {
        QVERIFY(QFileInfo::exists(file));
        mailed << file;
    };
    select(*w, "Sites");
    // With no output radio chosen yet, a double-click on the entry previews the report.
    emit w->tvReports->itemDoubleClicked(w->tvReports->currentItem(), 0);
    QCOMPARE(previews, 1);
    w->rbPrinter->setChecked(true);
    w->btnReportClick();
    w->cbShowSetup->setChecked(false);
    w->btnReportClick();
    w->cbShowSetup->setChecked(true);
    w->btnReportClick();
    // The first print, made before cbShowSetup is changed, asks for the setup dialog, so the
    // checkbox starts out checked.
    QCOMPARE(prints, (QList<bool>{true, false, true}));
    w->rbEmail->setChecked(true);
    w->rbCsv->click();
    // The mail hook receives the name with .csv added, and the file must exist by the time the
    // hook is called.
    prompts.file(m_exports + "/sites");
    w->btnReportClick();
    QCOMPARE(mailed, QStringList{m_exports + "/sites.csv"});
    // The window clears its e-mail file name once the mail has been handed over.
    QCOMPARE(w->FEmailFile, QString());
    QCOMPARE(prompts.messages(), QStringList());
}

void TestDatabaseReports::nothingSelectedDoesNothing()
{
    ScriptedPrompts prompts;
    auto w = openReports();
    w->rbFile->setChecked(true);
    // With no entry selected, the report button opens no dialog and writes no file.
    w->btnReportClick();
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(QDir(m_exports).entryList(QDir::Files), QStringList());
    // F2 puts the focus in the list.
    QTest::keyClick(w->btnReport, Qt::Key_F2);
    QVERIFY(w->tvReports->hasFocus());
}

// The layout dialog's margins reach the list reports in report units (mm x 2.777, whole).
void TestDatabaseReports::layoutValuesApplied()
{
    ScriptedPrompts prompts;
    auto w = openReports();
    onNextModal<TfrmReportLayout>([](TfrmReportLayout *d) {
        d->rbSaveSession->setChecked(true);
        d->seMarginTop->setValue(20);
        d->seMarginBottom->setValue(10);
        d->seMarginTitle->setValue(30);
        // The values still apply even though the dialog is rejected, because save-for-session was
        // chosen first.
        d->reject();
    });
    QTest::mouseClick(w->btnLayout, Qt::LeftButton);
    QCOMPARE(w->FMarginTop, 56);
    QCOMPARE(w->FMarginBottom, 28);
    QCOMPARE(w->FTitleHeight, 83);
    int previews = 0;
    w->previewReport = [&](const PreparedReport &) { ++previews; };
    select(*w, "Customers");
    w->btnReportClick();
    QCOMPARE(previews, 1);
    // The page margins are in millimetres, so the rounded units are divided back out, and 56 units
    // come to slightly more than 20 mm.
    QCOMPARE(w->frxReport1.page.margins.top(), 56 / Report::kUnitsPerMm);
    QCOMPARE(w->frxReport1.page.margins.bottom(), 28 / Report::kUnitsPerMm);
    QCOMPARE(w->frxReport1.findBand("ReportTitle1")->height, 83 / Report::kUnitsPerMm);
    QVERIFY(prompts.shown.isEmpty());
}

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(TestDatabaseReports)
#include "tst_databasereports.moc"
