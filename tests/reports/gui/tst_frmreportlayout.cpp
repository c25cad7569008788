/*
 * Drives the report layout dialog against a settings file in a fresh test environment and checks
 * what it reads, refuses and writes. initTestCase creates the environment and fixes the
 * iSettings.ini path once, and init deletes that file before every test. Tests seed keys with
 * IniFile under the ReportSettings section, build the dialog on that path, set its spin boxes and
 * close it through closeWith, then read the file back. ScriptedPrompts records each message and
 * file box the dialog shows and supplies scripted answers.
 */
#include "IniFile.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"
#include "TfrmReportLayout.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

// The report layout dialog: its values from the settings file, the margin rule that keeps it
// open, and what each save choice writes.
class TestFrmReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void opensWithTheStoredValues();
    void marginRule_data();
    void marginRule();
    void saveAsNewDefault();
    void saveForSessionWritesNothing();
    void browse_data();
    void browse();

private:
    // Path taken from m_env in initTestCase; init deletes the file before every test, and every
    // dialog here is built on it.
    QString m_ini;
    std::unique_ptr<TestEnv> m_env;
};

namespace
{

// Section of the settings file that the dialog reads and writes; tests seed and inspect keys only
// here.
const QString kSection = QStringLiteral("ReportSettings");

// Sets the three margins and only then closes, because closing is where the dialog checks the
// margin total and saves by the chosen option.
void closeWith(TfrmReportLayout &d, int top, int bottom, int title)
{
    d.seMarginTop->setValue(top);
    d.seMarginBottom->setValue(bottom);
    d.seMarginTitle->setValue(title);
    d.close();
}

} // namespace

void TestFrmReportLayout::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_ini = m_env->path(QStringLiteral("iSettings.ini"));
}

void TestFrmReportLayout::init()
{
    // Removing the file makes every test start from the dialog's built-in defaults, so values
    // saved by one test cannot reach the next.
    QFile::remove(m_ini);
}

void TestFrmReportLayout::opensWithTheStoredValues()
{
    {
        // Scoped so this dialog, built with no file, is destroyed before the file is seeded below.
        TfrmReportLayout d(m_ini);
        QCOMPARE(d.windowTitle(), QStringLiteral("Default Report Layout and Image Options"));
        // With no settings file, the overlay height and width default to 292 and 210, and every
        // other spin box defaults to 0.
        QCOMPARE((QList<int>{d.seOverlayTop->value(), d.seOverlayLeft->value(), d.seOverlayHeight->value(),
                             d.seOverlayWidth->value(), d.seMarginTop->value(), d.seMarginTitle->value(),
                             d.seMarginBottom->value(), d.seTitleImageLeft->value(), d.seTitleImageHeight->value()}),
                 (QList<int>{0, 0, 292, 210, 0, 0, 0, 0, 0}));
        QVERIFY(!d.cbShowOverlay->isChecked() && !d.cbShowSignature->isChecked() && !d.cbShowTitleImage->isChecked());
        QVERIFY(d.rbSaveDefault->isChecked());
        QCOMPARE(d.btnVideo->toolTip(), QStringLiteral("Tutorial - Layout and Overlays"));
        d.show();
        QVERIFY(d.isVisible());
        // The title image controls stay hidden even while the dialog is shown; saveAsNewDefault
        // checks that their stored values are still written back.
        QVERIFY(!d.cbShowTitleImage->isVisible());
        QVERIFY(!d.seTitleImageLeft->isVisible());
        // The margin boxes accept far more than any page, so the limit on the total at close is
        // what restrains them, not the spin box range.
        QVERIFY(d.seMarginTop->minimum() < -100000 && d.seMarginTop->maximum() > 100000);
    }
    IniFile ini(m_ini);
    ini.writeString(kSection, QStringLiteral("ShowOverlayImage"), QStringLiteral("True"));
    // The lower-case spelling is checked below to leave its box unticked.
    ini.writeString(kSection, QStringLiteral("ShowSignatureImage"), QStringLiteral("true"));
    ini.writeString(kSection, QStringLiteral("OverlayImageFile"), QStringLiteral("/p/over.png"));
    ini.writeInteger(kSection, QStringLiteral("OverlayWidth"), 190);
    // A negative margin is read back as stored and is not clamped to zero.
    ini.writeInteger(kSection, QStringLiteral("MarginTitle"), -3);
    TfrmReportLayout d(m_ini);
    QVERIFY(d.cbShowOverlay->isChecked());
    QVERIFY(!d.cbShowSignature->isChecked()); // only "True" ticks
    QCOMPARE(d.edOverlayImage->text(), QStringLiteral("/p/over.png"));
    QCOMPARE(d.seOverlayWidth->value(), 190);
    QCOMPARE(d.seMarginTitle->value(), -3);
}

// Rows sit on each side of the 140 limit on top plus bottom plus title. 60+40+40 is 140 and
// closes, while 60+40+41 is 141 and stays open. Negatives are summed as they are: -10+150+0 is 140
// and 200-100+41 is 141. The last row adds two int maxima and 2, and it must stay open, so the
// total must not wrap round to a small or negative int.
void TestFrmReportLayout::marginRule_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("title");
    QTest::addColumn<bool>("closes");
    QTest::newRow("140 closes") << 60 << 40 << 40 << true;
    QTest::newRow("141 stays") << 60 << 40 << 41 << false;
    QTest::newRow("negatives count as they are") << -10 << 150 << 0 << true;
    QTest::newRow("negatives, 141") << 200 << -100 << 41 << false;
    QTest::newRow("huge values do not wrap") << 2147483647 << 2147483647 << 2 << false;
}

// Above 140 mm in all the window stays open, says why and puts the focus on the top margin;
// nothing is saved until the total is 140 or less.
void TestFrmReportLayout::marginRule()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, title);
    QFETCH(bool, closes);

    // Created before the dialog so that the refusal message is recorded rather than shown.
    ScriptedPrompts prompts;
    TfrmReportLayout d(m_ini);
    d.show();
    // Waits until the window is really exposed, so that visibility and focus reflect the dialog's
    // own refusal to close.
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    closeWith(d, top, bottom, title);
    QCOMPARE(d.isVisible(), !closes);
    // MarginTop is written only by a close that succeeds; because init removed the file, its
    // presence shows whether a save happened.
    QCOMPARE(IniFile(m_ini).valueExists(kSection, QStringLiteral("MarginTop")), closes);
    QCOMPARE(prompts.messages(),
             closes ? QStringList()
                    : QStringList{"Combined total of Top, Bottom and Title Margins are excessive and will prevent "
                                  "report from giving any display. Please edit to usable values."});
    if (!closes) {
        // The focus goes to the top margin so that the total can be corrected at once.
        QCOMPARE(QApplication::focusWidget(), d.seMarginTop);
        // Esc is refused the same way, and a usable total closes.
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        // 100+40+0 is 140, the largest total that still closes.
        closeWith(d, 100, 40, 0);
        QVERIFY(!d.isVisible());
    }
}

// "Save Settings As New Default" writes every value, the hidden title image settings as they
// were read.
void TestFrmReportLayout::saveAsNewDefault()
{
    // The title image keys are seeded because their controls stay hidden; saving must still write
    // back the values that were read.
    IniFile ini(m_ini);
    ini.writeString(kSection, QStringLiteral("TitleImageFile"), QStringLiteral("/p/title.png"));
    ini.writeString(kSection, QStringLiteral("ShowTitleImage"), QStringLiteral("True"));
    ini.writeInteger(kSection, QStringLiteral("TitleImageLeft"), 17);
    ini.writeInteger(kSection, QStringLiteral("TitleImageHeight"), 23);

    ScriptedPrompts prompts;
    TfrmReportLayout d(m_ini);
    d.show();
    d.cbShowOverlay->setChecked(true);
    d.edOverlayImage->setText(QStringLiteral("/p/o.png"));
    d.edSignatureImage->setText(QStringLiteral("/p/s.png"));
    d.seOverlayTop->setValue(5);
    d.seOverlayLeft->setValue(6);
    d.seOverlayHeight->setValue(7);
    d.seOverlayWidth->setValue(8);
    // Closes with the default Save As New Default choice and margins of 9, 10 and 11, a total of
    // 30 that is well under the limit.
    closeWith(d, 9, 10, 11);
    QVERIFY(!d.isVisible());

    QStringList expected{"TitleImageFile=/p/title.png",
                         "OverlayImageFile=/p/o.png",
                         "SignatureImageFile=/p/s.png",
                         "ShowTitleImage=True",
                         "ShowOverlayImage=True",
                         "ShowSignatureImage=False",
                         "OverlayTop=5",
                         "OverlayLeft=6",
                         "OverlayHeight=7",
                         "OverlayWidth=8",
                         "TitleImageHeight=23",
                         "TitleImageLeft=17",
                         "MarginTop=9",
                         "MarginBottom=10",
                         "MarginTitle=11"};
    // Each key in the section becomes key=value, and both lists are sorted, so the check covers
    // the exact set of keys and values whatever order the dialog writes them in.
    QStringList got;
    for (const QString &key : ini.readSection(kSection))
        got << key + QLatin1Char('=') + ini.readString(kSection, key);
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
}

// "Save Settings For Session" leaves the file alone: the next dialog shows the stored values.
void TestFrmReportLayout::saveForSessionWritesNothing()
{
    // MarginTop 12 is the only stored key; the session save must leave it alone and add nothing.
    IniFile ini(m_ini);
    ini.writeInteger(kSection, QStringLiteral("MarginTop"), 12);
    {
        TfrmReportLayout d(m_ini);
        d.show();
        d.rbSaveSession->setChecked(true);
        d.seOverlayWidth->setValue(99);
        closeWith(d, 30, 30, 30);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.seMarginTop->value(), 30); // the caller reads this
    }
    // The section still holds only the seeded key, so neither the changed overlay width nor the
    // margins were written.
    QCOMPARE(ini.readSection(kSection), QStringList{"MarginTop"});
    TfrmReportLayout again(m_ini);
    QCOMPARE(again.seMarginTop->value(), 12);
    // The unsaved 99 is gone and the width falls back to its default of 210.
    QCOMPARE(again.seOverlayWidth->value(), 210);
}

void TestFrmReportLayout::browse_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("chosen");
    // Each of the three pictures gets one chosen row and one cancelled row; the index matches the
    // edit and button arrays in browse.
    for (int i = 0; i < 3; ++i) {
        const char *names[] = {"overlay", "signature", "title"};
        QTest::newRow(qPrintable(QStringLiteral("%1 chosen").arg(names[i]))) << i << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 cancelled").arg(names[i]))) << i << false;
    }
}

// Each browse button fills its own path field with the chosen picture; cancelling keeps it.
void TestFrmReportLayout::browse()
{
    QFETCH(int, which);
    QFETCH(bool, chosen);
    ScriptedPrompts prompts;
    // An empty optional scripts the file box as cancelled; otherwise the box returns this path.
    prompts.file(chosen ? std::optional<QString>(QStringLiteral("/pics/new.png")) : std::nullopt);
    TfrmReportLayout d(m_ini);
    QLineEdit *edits[] = {d.edOverlayImage, d.edSignatureImage, d.edTitleImage};
    QPushButton *buttons[] = {d.btnBrowseOverlayImage, d.btnBrowseSignature, d.btnBrowseTitleImage};
    // Every field is filled first, so the check below can tell which field, if any, the click
    // changed.
    for (QLineEdit *e : edits)
        e->setText(QStringLiteral("/old.png"));
    buttons[which]->click();
    // Exactly one open-file box is expected per click.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown.first().what, QStringLiteral("open"));
    // Only the clicked button's field changes, and only when a file was chosen.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(edits[i]->text(), i == which && chosen ? QStringLiteral("/pics/new.png") : QStringLiteral("/old.png"));
}

// Generates main() with a QApplication, which the dialog's widgets need.
QTEST_MAIN(TestFrmReportLayout)
#include "tst_frmreportlayout.moc"
