/*
 * Tests the default-settings dialog against a live test database. initTestCase creates the
 * environment, the database and the data-module connection once for the whole run. Before each
 * test, init resets the Defaults_Plan and Defaults rows: tolerance 2, snap 5, ISO paper, estimate
 * prefix QX and next number 1001. Each test builds a TfrmDefault under ScriptedPrompts, whose
 * queued answers feed file and message prompts and whose `shown` list records every prompt raised.
 * The test then works the widgets, closes the dialog by OK, accept or reject, and reads the saved
 * values back from the database or the program INI.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "DbGrid.h"
#include "IniFile.h"
#include "Initialise.h"
#include "ScriptedPrompts.h"
#include "TdmPlan.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmDefault.h"
#include "VexaEditNum.h"
#include "WindowHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The "Default Settings" window on a real database: what it shows, what it saves on closing,
// the paper family and its sheets, the extractor path, and its help and tutorial buttons.
class TestFrmDefault : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole run. QVERIFY2 stops every test if the database cannot be opened, and
    // the connection is only created after the database has connected.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void showsTheStoredValues();
    void typedValuesAreSavedOnClosing_data();
    void typedValuesAreSavedOnClosing();
    void untouchedWindowWritesNothing();
    void paperFamily_data();
    void paperFamily();
    void extractorPath();
    void measurePreview_data();
    void measurePreview();
    void helpAndTutorial();

private:
    static void retype(QLineEdit *ed, const QString &text);
    static QStringList sheetLetters(const TfrmDefault &dlg);
    static QVariant planDefault(const char *column);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
};

void TestFrmDefault::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

// Qt Test calls this before every test function and every data row, so values saved by one case
// never reach the next.
void TestFrmDefault::init()
{
    Db::exec("Update Defaults_Plan Set Tolerance = 2, Snap = 5, Max_Img_Size = 50, Paper_Size = 'ISO', "
             "Pdf_Img_Extractor = '/usr/local/bin/PDFExtractor', Dpi = 200");
    Db::exec("Update Defaults Set Auto_Estimate_No = 1, Estimate_No_Prefix = 'QX', NextEstimateNo = 1001");
}

// Releases the connection before the database it was opened on, the reverse of creation order.
void TestFrmDefault::cleanupTestCase()
{
    m_conn.reset();
    m_db.reset();
}

// Clears the field with a real Backspace over the selection and types the new text key by key, so
// the field's own input handling runs as it would for a user, unlike setText.
void TestFrmDefault::retype(QLineEdit *ed, const QString &text)
{
    ed->setFocus();
    ed->selectAll();
    QTest::keyClick(ed, Qt::Key_Backspace);
    QTest::keyClicks(ed, text);
}

// Reads column 0 of every grid row, for example A0 to A4 for the ISO family.
QStringList TestFrmDefault::sheetLetters(const TfrmDefault &dlg)
{
    QAbstractItemModel *m = dlg.grdPlanSize->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->data(m->index(r, 0)).toString();
    return out;
}

// The column name is pasted into the statement text rather than bound, so only literal column
// names belong here.
QVariant TestFrmDefault::planDefault(const char *column)
{
    return Db::scalar(QStringLiteral("Select %1 From Defaults_Plan").arg(QLatin1String(column)));
}

void TestFrmDefault::showsTheStoredValues()
{
    ScriptedPrompts prompts;
    TfrmDefault dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Default Settings"));
    // Tolerance shows two decimals and the maximum image size one, so stored 2 and 50 read back as
    // 2.00 and 50.0 while snap stays a plain 5.
    QCOMPARE(dlg.edTolerance->text(), QStringLiteral("2.00"));
    QCOMPARE(dlg.edSnap->text(), QStringLiteral("5"));
    QCOMPARE(dlg.edMaxImgSize->text(), QStringLiteral("50.0"));
    QCOMPARE(dlg.edPdfImgExtractor->text(), QStringLiteral("/usr/local/bin/PDFExtractor"));
    QCOMPARE(dlg.cbPaperSize->currentText(), QStringLiteral("ISO"));
    QVERIFY(dlg.cbAutoEstimateNo->isChecked());
    QCOMPARE(dlg.edEstimatePrefix->text(), QStringLiteral("QX"));
    QCOMPARE(dlg.edNextEstimateNo->text(), QStringLiteral("1001"));
    // DPI is stored as 200 by init, yet its field stays hidden in a shown window.
    QVERIFY(!dlg.edDPI->isVisible());
    QAbstractItemModel *m = dlg.grdPlanSize->model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"Size", "Length (Metres)", "Width (Metres)", "Length (Inches)", "Width (Inches)"}));
    // The first sheet's length of 1.1890 metres appears in inches as 1.189 / 0.0254 ≈ 46.811,
    // shown as 46.81.
    QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("1.1890"));
    QCOMPARE(m->data(m->index(0, 3)).toString(), QStringLiteral("46.81"));
    dlg.accept();
    QVERIFY(prompts.shown.isEmpty());
}

void TestFrmDefault::typedValuesAreSavedOnClosing_data()
{
    // Both rows expect the same saved values, so rejecting the window saves as well.
    QTest::addColumn<bool>("withOK"); // else the window is closed as cancelled
    QTest::newRow("OK") << true;
    QTest::newRow("closed") << false;
}

void TestFrmDefault::typedValuesAreSavedOnClosing()
{
    QFETCH(bool, withOK);
    ScriptedPrompts prompts;
    TfrmDefault dlg;
    dlg.show();
    // Focus changes and key clicks only reach the widgets once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    retype(dlg.edTolerance, "3.456");
    retype(dlg.edSnap, "15");
    retype(dlg.edMaxImgSize, "12.25");
    retype(dlg.edEstimatePrefix, "JB");
    retype(dlg.edNextEstimateNo, "5000");
    // Moving focus away reformats the tolerance field, so 3.456 becomes 3.46 before anything is
    // saved.
    dlg.cbAutoEstimateNo->setFocus(); // leaving the number field
    QCOMPARE(dlg.edTolerance->text(), QStringLiteral("3.46"));
    // Turns Auto_Estimate_No from 1 to 0, checked below as 0.
    dlg.cbAutoEstimateNo->click();
    if (withOK)
        dlg.btnOK->click();
    else
        dlg.reject();
    QVERIFY(!dlg.isVisible());

    QCOMPARE(planDefault("TOLERANCE").toDouble(), 3.46);
    QCOMPARE(planDefault("SNAP").toInt(), 15); // the main window reads it as soon as the window has gone
    QCOMPARE(planDefault("MAX_IMG_SIZE").toString(), QStringLiteral("12.25"));
    // DPI was never edited and stays at init's 200.
    QCOMPARE(planDefault("DPI").toInt(), 200);
    QSqlQuery q = Db::exec("Select Auto_Estimate_No, Estimate_No_Prefix, NextEstimateNo From Defaults");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toString(), QStringLiteral("JB"));
    QCOMPARE(q.value(2).toInt(), 5000);
    QVERIFY2(prompts.shown.isEmpty(), qPrintable(prompts.messages().join('|')));
    // Closing must not leave a transaction open on the shared connection.
    QVERIFY(!Db::inTransaction());
}

// Values changed in the database while an untouched window is open survive its closing, so an
// unchanged window writes nothing back over them.
void TestFrmDefault::untouchedWindowWritesNothing()
{
    ScriptedPrompts prompts;
    {
        TfrmDefault dlg;
        dlg.show();
        // Another seat hands out an estimate number and changes the snap while the window is open.
        Db::exec("Update Defaults Set NextEstimateNo = 1002");
        Db::exec("Update Defaults_Plan Set Snap = 9");
        dlg.accept();
    }
    QCOMPARE(Db::scalar("Select NextEstimateNo From Defaults").toInt(), 1002);
    QCOMPARE(planDefault("SNAP").toInt(), 9);
    QVERIFY(prompts.shown.isEmpty());
}

void TestFrmDefault::paperFamily_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("sheets");
    // The pick is a combo index. Index 2 is Arch, and index 3 is an empty item that saves as ISO
    // and lists the ISO sheets.
    QTest::addColumn<int>("pick"); // -1: none
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QStringList>("sheetsAfter");

    const QStringList iso{"A0", "A1", "A2", "A3", "A4"}, letters{"A", "B", "C", "D", "E"};
    QTest::newRow("ANSI") << "ANSI"
                          << "ANSI" << letters << -1 << "ANSI" << letters;
    QTest::newRow("Arch") << "Arch"
                          << "Arch" << letters << -1 << "Arch" << letters;
    // An empty stored family shows ISO in the combo, but the grid lists no sheets and the empty
    // value is written back unchanged.
    QTest::newRow("empty shows ISO, stays empty") << ""
                                                  << "ISO" << QStringList() << -1 << "" << QStringList();
    QTest::newRow("unknown shows ISO, stays") << "A-size"
                                              << "ISO" << QStringList() << -1 << "A-size" << QStringList();
    QTest::newRow("picking Arch") << ""
                                  << "ISO" << QStringList() << 2 << "Arch" << letters;
    // Choosing the empty item replaces ANSI with ISO and switches the grid to sheets A0 to A4.
    QTest::newRow("picking the empty item") << "ANSI"
                                            << "ANSI" << letters << 3 << "ISO" << iso;
}

void TestFrmDefault::paperFamily()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, sheets);
    QFETCH(int, pick);
    QFETCH(QString, storedAfter);
    QFETCH(QStringList, sheetsAfter);
    Db::exec("Update Defaults_Plan Set Paper_Size = :P", {{"P", stored}});

    ScriptedPrompts prompts;
    TfrmDefault dlg;
    dlg.show();
    QCOMPARE(dlg.cbPaperSize->currentText(), shown);
    QCOMPARE(sheetLetters(dlg), sheets);
    if (pick >= 0) {
        // setCurrentIndex alone does not emit activated, which Qt reserves for user choices, so
        // the signal is emitted by hand to run the dialog's handler.
        dlg.cbPaperSize->setCurrentIndex(pick);
        emit dlg.cbPaperSize->activated(pick);
    }
    QCOMPARE(sheetLetters(dlg), sheetsAfter);
    // Every row the query holds must belong to the expected family, so the grid is filtered to
    // that family and not merely sorted.
    for (int r = 0; r < dlg.dmPlan()->qryPlanSize.recordCount(); ++r) {
        dlg.dmPlan()->qryPlanSize.setRecNo(r);
        QCOMPARE(dlg.dmPlan()->qryPlanSize.asString("SHEET"), storedAfter);
    }
    dlg.accept();
    QCOMPARE(planDefault("PAPER_SIZE").toString(), storedAfter);
    // After closing, the query is back to its unfiltered statement.
    QCOMPARE(dlg.dmPlan()->qryPlanSize.sql(), QStringLiteral("Select * From PlanSize"));
}

void TestFrmDefault::extractorPath()
{
    // The queued file answers are taken in order, one per click: the first (nullopt) cancels and
    // the second picks a path.
    ScriptedPrompts prompts;
    {
        // Browsing starts in the program folder and takes the file chosen; cancelling keeps the path.
        prompts.file(std::nullopt).file(QStringLiteral("/opt/tools/PDFExtractor"));
        TfrmDefault dlg;
        dlg.show();
        dlg.btnPdfImgExtractor->click();
        QCOMPARE(dlg.edPdfImgExtractor->text(), QStringLiteral("/usr/local/bin/PDFExtractor"));
        dlg.btnPdfImgExtractor->click();
        QCOMPARE(dlg.edPdfImgExtractor->text(), QStringLiteral("/opt/tools/PDFExtractor"));
        QCOMPARE(prompts.shown.size(), 2);
        QCOMPARE(prompts.shown.last().what, QStringLiteral("open"));
        // The last open-file prompt starts in programFolder().
        QCOMPARE(prompts.shown.last().file.directory, programFolder());
        dlg.accept();
    }
    QCOMPARE(planDefault("PDF_IMG_EXTRACTOR").toString(), QStringLiteral("/opt/tools/PDFExtractor"));

    // With no path yet, the extractor beside the program is taken and kept.
    Db::exec("Update Defaults_Plan Set Pdf_Img_Extractor = ''");
    // Saves the variable so it can be put back once the dialog has used the temporary program
    // folder.
    const QByteArray savedProgDir = qgetenv("QVX_PROG_DIR");
    const QString progDir = m_env->path("prog");
    QDir().mkpath(progDir);
    // An empty file is enough for the dialog to find and take this extractor.
    QFile extractor(progDir + "/PDFExtractor");
    QVERIFY(extractor.open(QIODevice::WriteOnly));
    extractor.close();
    qputenv("QVX_PROG_DIR", progDir.toUtf8());
    {
        TfrmDefault dlg;
        dlg.show();
        QCOMPARE(dlg.edPdfImgExtractor->text(), progDir + "/PDFExtractor");
        dlg.accept();
    }
    // Restored before the check below, because a failing QCOMPARE returns at once and would
    // otherwise leave the variable pointing at the test folder.
    qputenv("QVX_PROG_DIR", savedProgDir);
    QCOMPARE(planDefault("PDF_IMG_EXTRACTOR").toString(), progDir + "/PDFExtractor");
}

void TestFrmDefault::measurePreview_data()
{
    // A null string means no key is written at all. The box is expected checked after the click
    // when shown != click.
    QTest::addColumn<QString>("stored"); // null: no key
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("click");
    QTest::addColumn<bool>("withOK");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("no key: on, left alone") << QString() << true << false << true << QString();
    QTest::newRow("no key: turned off") << QString() << true << true << true << "False";
    QTest::newRow("off: turned on") << "False" << false << true << true << "True";
    QTest::newRow("on: turned off, window closed") << "True" << true << true << false << "False";
    QTest::newRow("off: left alone, window closed") << "False" << false << false << false << "False";
    // Any stored value other than False counts as on and, left unclicked, is kept exactly as
    // stored.
    QTest::newRow("anything but False is on") << "yes" << true << false << true << "yes";
}

// The preview of the measure being drawn is the seat's own choice in the settings INI, shown
// as stored, saved however the window is closed, and read back by the next window.
void TestFrmDefault::measurePreview()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    QFETCH(bool, click);
    QFETCH(bool, withOK);
    QFETCH(QString, storedAfter);
    const QString ini = GetFolders().ProgramIni;
    // Erasing the section first keeps a key from an earlier row out of this one.
    IniFile(ini).eraseSection("Default");
    if (!stored.isNull())
        IniFile(ini).writeString("Default", "ShowMeasurePreview", stored);
    // Opens the INI afresh on each call, so it reads what is on disk right now.
    const auto storedNow = [&] { return IniFile(ini).readString("Default", "ShowMeasurePreview", QString()); };

    ScriptedPrompts prompts;
    {
        TfrmDefault dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QVERIFY(dlg.cbShowMeasurePreview->isVisible());
        QCOMPARE(dlg.cbShowMeasurePreview->isChecked(), shown);
        if (click)
            QTest::mouseClick(dlg.cbShowMeasurePreview, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
        QCOMPARE(dlg.cbShowMeasurePreview->isChecked(), shown != click);
        // Nothing is written while the window is open.
        QCOMPARE(storedNow(), stored.isNull() ? QString() : stored);
        if (withOK)
            dlg.btnOK->click();
        else
            dlg.reject();
    }
    // For example, in the "no key: turned off" row the missing key shows as on, the click turns it
    // off, and OK writes "False".
    QCOMPARE(storedNow(), storedAfter.isNull() ? QString() : storedAfter);
    {
        // This window is never shown, so the check box state comes from reading the INI when the
        // window is built.
        TfrmDefault dlg;
        QCOMPARE(dlg.cbShowMeasurePreview->isChecked(), shown != click);
        dlg.accept();
    }
    QCOMPARE(storedNow(), storedAfter.isNull() ? QString() : storedAfter);
    // The take-off row is not touched by it.
    QCOMPARE(planDefault("SNAP").toInt(), 5);
    QVERIFY(prompts.shown.isEmpty());
    IniFile(ini).eraseSection("Default");
}

void TestFrmDefault::helpAndTutorial()
{
    ScriptedPrompts prompts;
    QStringList helped;
    QList<QUrl> opened;
    // Both handlers capture locals by reference and are reset to nullptr at the end, so nothing
    // outlives this function.
    WindowHelp::setHelpHandler([&](const QString &keyword) { helped << keyword; });
    WindowHelp::setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    const QString ini = GetFolders().ProgramIni;
    {
        TfrmDefault dlg;
        dlg.show();
        dlg.btnHelp->click();
        QCOMPARE(helped, QStringList{"default"});
        QCOMPARE(dlg.btnVideo->toolTip(), QStringLiteral("Tutorial - Default settings"));

        // With no video entries in the INI, the button shows a message and opens nothing.
        dlg.btnVideo->click();
        QCOMPARE(prompts.messages(), QStringList{"Resource identifier is empty, unable to load resource"});
        QVERIFY(opened.isEmpty());

        // The page under QvxVideos/Defaults is joined onto the base from WebPages/QvxVideos to
        // form the opened address.
        IniFile(ini).writeString("WebPages", "QvxVideos", "https://videos.example/qvx/");
        IniFile(ini).writeString("QvxVideos", "Defaults", "defaults.html");
        dlg.btnVideo->click();
        QCOMPARE(opened, QList<QUrl>{QUrl("https://videos.example/qvx/defaults.html")});

        // An opener that reports failure makes the button show the access message instead.
        WindowHelp::setUrlOpener([](const QUrl &) { return false; });
        prompts.clear();
        dlg.btnVideo->click();
        QCOMPARE(prompts.messages(), QStringList{"Unable to access resource\rIf resource is on the internet make sure "
                                                 "your internet access is working."});
        dlg.accept();
    }
    WindowHelp::setHelpHandler(nullptr);
    WindowHelp::setUrlOpener(nullptr);
    IniFile(ini).eraseSection("WebPages");
}

QTEST_MAIN(TestFrmDefault)
#include "tst_frmdefault.moc"
