/*
 * Drives QtPrompts' input box from inside its own modal loop and checks its size and its answers.
 * onInputBox queues a zero-delay timer before the prompt call blocks. The timer fires once the
 * dialog's event loop runs, finds the box as the active modal widget, runs the given checks, types
 * text if asked and clicks a button by its caption. inputTextChoice reports the clicked button as
 * a number: 0 for OK, 1 and up for the extra choices, and -1 for the cancel button whatever its
 * caption.
 */
#include "Prompts.h"
#include "QtPrompts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The program's own input box: wide enough for its caption, its prompt and the value it
// proposes, and the button that closed it told back.
class tst_QtPrompts : public QObject
{
    Q_OBJECT
private slots:
    void inputBoxShowsItsTexts_data();
    void inputBoxShowsItsTexts();
    void inputBoxButtons_data();
    void inputBoxButtons();
};

namespace
{

// Runs `check` on the input box once it is shown, then presses the button captioned `press`.
void onInputBox(const std::function<void(QDialog &)> &check, const QString &press, const QString &typed = QString())
{
    // Must be queued before the prompt call blocks; with zero delay it fires on the first pass of
    // the dialog's event loop.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->objectName(), QStringLiteral("inputBox"));
        // Settles the layout so the widths checked are those of the box as shown.
        box->adjustSize();
        check(*box);
        // A null string leaves the proposed value in place, while an empty but non-null one would
        // clear it.
        if (!typed.isNull())
            box->findChild<QLineEdit *>(QStringLiteral("inputText"))->setText(typed);
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text().remove(u'&') == press) {
                b->click();
                return;
            }
        // Reached only when no button has the wanted caption.
        QFAIL(qPrintable(QStringLiteral("no button ") + press));
    });
}

} // namespace

void tst_QtPrompts::inputBoxShowsItsTexts_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("value");
    QTest::newRow("short") << "Plan" << "Name" << "A";
    QTest::newRow("long caption") << "Import page 12 of 17 of Mechanical Services Level 3 Rev C.pdf"
                                  << "Plan name" << "Mechanical";
    QTest::newRow("long value") << "New Plan" << "Plan description"
                                << "Mechanical Services Level 3 Ground Floor Offices Revision C issued for tender_12";
    QTest::newRow("long prompt") << "Calibrate"
                                 << "Type the measured length as a number, e.g. 10.5, in the plan's own unit of "
                                    "length (metres)"
                                 << "10.5";
}

void tst_QtPrompts::inputBoxShowsItsTexts()
{
    QFETCH(QString, caption);
    QFETCH(QString, prompt);
    QFETCH(QString, value);
    QtPrompts prompts;
    bool checked = false;
    onInputBox(
        [&](QDialog &box) {
            checked = true;
            // The box must be at least as wide as QtPrompts::inputBoxWidth gives for the caption.
            QVERIFY(box.width() >= QtPrompts::inputBoxWidth(caption));
            auto *label = box.findChild<QLabel *>();
            // The label must be wide enough for the whole prompt on one line.
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(prompt));
            auto *edit = box.findChild<QLineEdit *>(QStringLiteral("inputText"));
            QCOMPARE(edit->text(), value);
            // The whole value fits in the field, with its frame and margins.
            QVERIFY2(edit->width() > edit->fontMetrics().horizontalAdvance(value) + 8,
                     qPrintable(QString::number(edit->width())));
        },
        QStringLiteral("OK"));
    const std::optional<QString> answer = prompts.inputText(caption, prompt, value);
    // Makes sure the timer found the box, since otherwise the checks would never have run.
    QVERIFY(checked);
    // OK with nothing typed returns the proposed value unchanged.
    QCOMPARE(answer, std::optional<QString>(value));
}

void tst_QtPrompts::inputBoxButtons_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("OK takes what was typed") << "OK" << "Level 2" << 0 << "Level 2";
    // The extra choices are numbered from 1 in the order passed; the typed text comes back with
    // them.
    QTest::newRow("first choice") << "All remaining" << "Level" << 1 << "Level";
    QTest::newRow("second choice") << "Stop" << "Level" << 2 << "Level";
    // "Skip" closes like Cancel: button -1, and the text is the proposed "page", not what was
    // typed.
    QTest::newRow("renamed Cancel") << "Skip" << "Level" << -1 << "page";
}

void tst_QtPrompts::inputBoxButtons()
{
    QFETCH(QString, press);
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(QString, text);
    QtPrompts prompts;
    onInputBox([](QDialog &) {}, press, typed);
    const Prompts::InputChoice answer = prompts.inputTextChoice(
        QStringLiteral("Import"), QStringLiteral("Name"), QStringLiteral("page"),
        {QStringLiteral("All remaining"), QStringLiteral("Stop")}, QStringLiteral("Skip"));
    QCOMPARE(answer.button, button);
    QCOMPARE(answer.text, text);
}

QTEST_MAIN(tst_QtPrompts)
#include "tst_qtprompts.moc"
