/*
 * Exercises TVexaEditNum, a numeric line edit with a number of decimal places, an allow-negative
 * switch and a Value read from its text. Keystrokes are filtered as they are typed, and refusals
 * are reported through OnInputError. Leaving the field by Tab either rounds the text half to even
 * or raises an error prompt that ScriptedPrompts records; either way it emits OnExit. initTestCase
 * fixes the default locale to English (UK), so "." is the decimal separator everywhere except
 * where a German locale is set on the widget itself.
 */
#include "EditChecks.h"
#include "ScriptedPrompts.h"
#include "VexaEditNum.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

class TestVexaEditNum : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void defaults()
    {
        TVexaEditNum edit;
        QCOMPARE(edit.text(), QStringLiteral("0"));
        QCOMPARE(edit.DecimalPlaces(), 3);
        QVERIFY(edit.AllowNegative());
        QCOMPARE(edit.Value(), 0.0);
    }

    void roundsOnLeaving_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("3.14159 to 2") << 2 << "3.14159"
                                      << "3.14";
        // Half to even: 0.125 keeps the even 2 and gives 0.12, while 0.135 rounds up to the even 4
        // and gives 0.14.
        QTest::newRow("0.125 to 2, half to even") << 2 << "0.125"
                                                  << "0.12";
        QTest::newRow("0.135 to 2, half to even") << 2 << "0.135"
                                                  << "0.14";
        // 2.5 goes down to the even 2 and 3.5 up to the even 4; the negative tie -2.675 gives
        // -2.68.
        QTest::newRow("2.5 to 0") << 0 << "2.5"
                                  << "2";
        QTest::newRow("3.5 to 0") << 0 << "3.5"
                                  << "4";
        QTest::newRow("negative tie") << 2 << "-2.675"
                                      << "-2.68";
        QTest::newRow("trailing zeros go") << 3 << "2.500"
                                           << "2.5";
        QTest::newRow("4 places") << 4 << "1.23456"
                                  << "1.2346";
        // 5 places, like -1 places, is read as 3, so 1.23456 shows as 1.235.
        QTest::newRow("5 places read as 3") << 5 << "1.23456"
                                            << "1.235";
        QTest::newRow("-1 places read as 3") << -1 << "1.23456"
                                             << "1.235";
        QTest::newRow("rounds to zero") << 2 << "0.004"
                                        << "0";
        QTest::newRow("empty") << 2 << ""
                               << "0";
        // Text with a minus inside becomes 0 without any prompt, unlike a lone minus.
        QTest::newRow("minus inside") << 2 << "5-3"
                                      << "0";
        QTest::newRow("whole number") << 2 << "12"
                                      << "12";
    }

    void roundsOnLeaving()
    {
        QFETCH(int, places);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Its shown list holds each prompt the field raised while it exists; here it must stay
        // empty.
        ScriptedPrompts prompts;
        TVexaEditNum edit;
        edit.setDecimalPlaces(places);
        // setText bypasses the keystroke filter, so only leaving the field acts on the text.
        edit.setText(typed);
        QSignalSpy exits(&edit, &TVexaEditNum::OnExit);
        leave(&edit);
        QCOMPARE(edit.text(), shown);
        // OnExit fires once per leave, whether or not the text changed.
        QCOMPARE(exits.count(), 1);
        QVERIFY(prompts.shown.isEmpty());
    }

    void notANumberOnLeaving_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("minus alone") << "-";
        QTest::newRow("point alone") << ".";
        QTest::newRow("pasted letters") << "12a";
    }

    void notANumberOnLeaving()
    {
        QFETCH(QString, text);
        ScriptedPrompts prompts;
        TVexaEditNum edit;
        edit.setText(text);
        QSignalSpy exits(&edit, &TVexaEditNum::OnExit);
        leave(&edit);
        // An invalid number gives exactly one error prompt, keeps the text for correcting, still
        // emits OnExit and reads as 0.
        QCOMPARE(prompts.messages(), QStringList{"Input error. The value entered is not a valid number"});
        QCOMPARE(prompts.shown.at(0).kind, Prompts::Kind::Error);
        QCOMPARE(edit.text(), text); // left as typed
        QCOMPARE(exits.count(), 1);
        QCOMPARE(edit.Value(), 0.0);
    }

    void noCheckForPopupsOrOtherPrograms_data()
    {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("context menu") << Qt::PopupFocusReason;
        QTest::newRow("another program") << Qt::ActiveWindowFocusReason;
    }

    void noCheckForPopupsOrOtherPrograms()
    {
        QFETCH(Qt::FocusReason, reason);
        ScriptedPrompts prompts;
        TVexaEditNum edit;
        edit.setText(QStringLiteral("-"));
        QFocusEvent out(QEvent::FocusOut, reason);
        // Only a Tab-like loss of focus checks the text: a context menu or a switch to another
        // program leaves even a lone minus unprompted.
        QCoreApplication::sendEvent(&edit, &out);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(edit.text(), QStringLiteral("-"));
    }

    void keystrokes_data()
    {
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret"); // -1: whole text selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("errors");

        QTest::newRow("digits and a point") << true << "" << 0 << "12.5"
                                            << "12.5" << 0;
        // With negatives off, "-" is dropped without an error, whereas a misplaced minus or a
        // second point is refused with one.
        QTest::newRow("minus not allowed: dropped silently") << false << "" << 0 << "-"
                                                             << "" << 0;
        QTest::newRow("minus at the start") << true << "" << 0 << "-5"
                                            << "-5" << 0;
        QTest::newRow("minus after a digit") << true << "5" << 1 << "-"
                                             << "5" << 1;
        QTest::newRow("second minus") << true << "-5" << 0 << "-"
                                      << "-5" << 1;
        QTest::newRow("second point") << true << "1.5" << 3 << "."
                                      << "1.5" << 1;
        // With the whole text selected the key replaces it, so a lone "." or "-" is accepted.
        QTest::newRow("second point over the whole text") << true << "1.5" << -1 << "."
                                                          << "." << 0;
        QTest::newRow("minus over the whole text") << true << "-5" << -1 << "-"
                                                   << "-" << 0;
        // Letters, spaces, commas and plus signs vanish silently in this field, with no input
        // error.
        QTest::newRow("letters and spaces dropped silently") << true << "1" << 1 << "a b,+"
                                                             << "1" << 0;
        QTest::newRow("backspace") << true << "12" << 2 << "\b"
                                   << "1" << 0;
    }

    void keystrokes()
    {
        QFETCH(bool, allowNegative);
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(int, errors);
        TVexaEditNum edit;
        edit.setAllowNegative(allowNegative);
        checkKeystrokes(&edit, before, caret, keys, after, errors);
    }

    void localeSeparator()
    {
        // A German field takes "," as its decimal separator and drops ".".
        TVexaEditNum edit;
        // The locale is set on this widget only; the default stays English (UK).
        edit.setLocale(QLocale(QLocale::German, QLocale::Germany));
        edit.setDecimalPlaces(2);
        edit.clear();
        QSignalSpy spy(&edit, &TVexaEditNum::OnInputError);
        // "." is dropped silently, the first "," is the decimal separator and the second "," is
        // refused.
        QTest::keyClicks(&edit, QStringLiteral("1.234,567,"));
        QCOMPARE(edit.text(), QStringLiteral("1234,567"));
        QCOMPARE(spy.count(), 1); // the second ","
        // Value parses with the widget's locale, so 1234,567 reads as 1234.567.
        QCOMPARE(edit.Value(), 1234.567);
        leave(&edit);
        // Leaving rounds to the 2 places and keeps the German separator: 1234,567 becomes 1234,57.
        QCOMPARE(edit.text(), QStringLiteral("1234,57"));
    }

    void value_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("2.0") << 2.0 << "2";
        QTest::newRow("negative") << -0.75 << "-0.75";
        // 0.1 + 0.2 is not exactly 0.3 in binary, yet the field shows 0.3.
        QTest::newRow("no binary noise") << 0.1 + 0.2 << "0.3";
        // Large values show with an uppercase exponent; NaN and infinity show as 0.
        QTest::newRow("large") << 1e20 << "1E20";
        QTest::newRow("NAN") << std::nan("") << "0";
        QTest::newRow("INF") << HUGE_VAL << "0";
    }

    void value()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        TVexaEditNum edit;
        edit.setValue(value);
        QCOMPARE(edit.text(), shown);
        // Value reads back the shown text, so 0.1 + 0.2 returns 0.3, and non-finite inputs read as
        // 0.
        QCOMPARE(edit.Value(), std::isfinite(value) ? shown.toDouble() : 0.0);
    }

    void valueNeverFails()
    {
        TVexaEditNum edit;
        // Empty text, a lone minus, letters, two points and an overflowing exponent all read as 0.
        for (const char *text : {"", "-", "abc", "1.2.3", "1e999"}) {
            edit.setText(QString::fromLatin1(text));
            QCOMPARE(edit.Value(), 0.0);
        }
    }

    void realFocusChange()
    {
        ScriptedPrompts prompts;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *first = new TVexaEditNum;
        auto *second = new TVexaEditNum;
        layout->addWidget(first);
        layout->addWidget(second);
        first->setDecimalPlaces(2);
        window.show();
        // A real, shown window is needed for true focus changes; QTRY_VERIFY polls while the event
        // loop moves the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        // The field starts as "0"; selecting it makes the typed digits replace it.
        first->selectAll();
        QTest::keyClicks(first, QStringLiteral("3.14159"));
        QCOMPARE(first->text(), QStringLiteral("3.14159"));
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(second->hasFocus());
        // The Tab moved focus and rounded the text to the 2 places set.
        QCOMPARE(first->text(), QStringLiteral("3.14"));
    }

    void enterReachesTheDialog()
    {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new TVexaEditNum;
        auto *ok = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(edit);
        layout->addWidget(ok);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QSignalSpy returns(edit, &QLineEdit::returnPressed);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        // Return both emits returnPressed and reaches the default button, which accepts the
        // dialog.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(returns.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestVexaEditNum)
#include "tst_vexaeditnum.moc"
