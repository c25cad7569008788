/*
 * Tests the three fields built on TVexaNumericEdit (float, digit and currency) through one data
 * table. It also covers the comma rule of NumericEditKeys and each field's conversion between text
 * and value. make builds a fresh field of a Kind, and each test runs it through checkKeystrokes, a
 * Tab-style leave, or Value and setValue. Shared rows are added once per Kind, with kind-specific
 * rows after them. Unlike TVexaEditNum, these fields accept a minus at any position and report
 * every refused key, letters included, as an input error.
 */
#include "EditChecks.h"
#include "NumericEditKeys.h"
#include "VexaCurrEdit.h"
#include "VexaDigitEdit.h"
#include "VexaFloatEdit.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Declared as a metatype so it can serve as a QTest data column.
enum class Kind { Float, Digit, Currency };
Q_DECLARE_METATYPE(Kind)

static std::unique_ptr<TVexaNumericEdit> make(Kind kind, bool allowNegative)
{
    // The digit field gets no allow-negative setting; the float and currency fields get the value
    // passed.
    switch (kind) {
    case Kind::Float: {
        auto e = std::make_unique<TVexaFloatEdit>();
        e->setAllowNegative(allowNegative);
        return e;
    }
    case Kind::Digit:
        return std::make_unique<TVexaDigitEdit>();
    case Kind::Currency: {
        auto e = std::make_unique<TVexaCurrEdit>();
        e->setAllowNegative(allowNegative);
        return e;
    }
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

class TestVexaEdits : public QObject
{
    Q_OBJECT

private slots:
    void keystrokes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("allowNegative");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("caret"); // -1: whole text selected
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("errors");

        for (Kind kind : {Kind::Float, Kind::Digit, Kind::Currency}) {
            const char *name = kind == Kind::Float ? "float" : kind == Kind::Digit ? "digit" : "currency";
            // Names the row "<kind>: <what>" and already streams the kind, then returns the row so
            // the remaining columns chain on.
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", name, what) << kind; };
            row("digits and a point") << true << "" << 0 << "12.5"
                                      << "12.5" << 0;
            row("second point") << true << "1.5" << 3 << "."
                                << "1.5" << 1;
            row("second point over the whole text") << true << "1.5" << -1 << "."
                                                    << "." << 0;
            // A minus after a digit is accepted here: "5" with the caret at 1 becomes "5-".
            row("minus anywhere") << true << "5" << 1 << "-"
                                  << "5-" << 0;
            // Only one minus is allowed: a second one at the end of "-5" is refused with an error.
            row("second minus") << true << "-5" << 2 << "-"
                                << "-5" << 1;
            row("second minus over the whole text") << true << "-5" << -1 << "-"
                                                    << "-" << 0;
            // Each of the three characters "a", " " and "+" is refused and counted, giving 3
            // errors.
            row("letters and spaces") << true << "1" << 1 << "a +"
                                      << "1" << 3;
            row("backspace") << true << "12" << 2 << "\b"
                             << "1" << 0;
            // The whole (empty) text counts as selected, so "-" goes in even when refused otherwise.
            row("minus into an empty field") << false << "" << 0 << "-"
                                             << "-" << 0;
        }
        // With negatives off, the float and currency fields refuse a minus with an error rather
        // than dropping it silently.
        QTest::newRow("float: minus not allowed") << Kind::Float << false << "5" << 0 << "-"
                                                  << "5" << 1;
        QTest::newRow("currency: minus not allowed") << Kind::Currency << false << "5" << 0 << "-"
                                                     << "5" << 1;
        // make ignores allowNegative for the digit field, so the minus goes in before the 5.
        QTest::newRow("digit: minus always allowed") << Kind::Digit << false << "5" << 0 << "-"
                                                     << "-5" << 0;
        // Only the currency field accepts commas, and then only where the grouping allows one.
        QTest::newRow("float: comma") << Kind::Float << true << "1234" << 4 << ","
                                      << "1234" << 1;
        QTest::newRow("digit: comma") << Kind::Digit << true << "1234" << 4 << ","
                                      << "1234" << 1;
        // After "1234" or "1234,567" a comma fits the grouping; after "12,34" or "1.5" it does
        // not, and is refused with an error.
        QTest::newRow("currency: comma after 1234") << Kind::Currency << true << "1234" << 4 << ","
                                                    << "1234," << 0;
        QTest::newRow("currency: comma after 1234,567") << Kind::Currency << true << "1234,567" << 8 << ","
                                                        << "1234,567," << 0;
        QTest::newRow("currency: comma after 12,34") << Kind::Currency << true << "12,34" << 5 << ","
                                                     << "12,34" << 1;
        QTest::newRow("currency: comma after 1.5") << Kind::Currency << true << "1.5" << 3 << ","
                                                   << "1.5" << 1;
        // A grouped amount typed key by key passes the grouping check at each comma.
        QTest::newRow("currency: grouped amount") << Kind::Currency << true << "" << 0 << "1,234,567.25"
                                                  << "1,234,567.25" << 0;
        QTest::newRow("currency: comma over the whole text") << Kind::Currency << true << "1.5" << -1 << ","
                                                             << "," << 0;
    }

    void keystrokes()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, allowNegative);
        QFETCH(QString, before);
        QFETCH(int, caret);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(int, errors);
        // The temporary unique_ptr lives to the end of the full expression, so the field survives
        // the whole call.
        checkKeystrokes(make(kind, allowNegative).get(), before, caret, keys, after, errors);
    }

    // The text is what precedes the comma. Empty text and a digit run with no comma allow one.
    // After a comma exactly three digits must follow before another comma ("1,234" yes; "1,23" and
    // "1,2345" no), and no comma may follow a point or another comma.
    void grouping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("1234") << "1234" << true;
        QTest::newRow("1,234") << "1,234" << true;
        QTest::newRow("1234,567") << "1234,567" << true;
        QTest::newRow("-1,234") << "-1,234" << true;
        QTest::newRow("1,23") << "1,23" << false;
        QTest::newRow("1,2345") << "1,2345" << false;
        QTest::newRow("12,34") << "12,34" << false;
        QTest::newRow("after a comma") << "," << false;
        QTest::newRow("1.5") << "1.5" << false;
        QTest::newRow("1234.") << "1234." << false;
        QTest::newRow("1,234.5") << "1,234.5" << false;
    }

    void grouping()
    {
        QFETCH(QString, text);
        QFETCH(bool, allowed);
        // A static check, tested without any widget.
        QCOMPARE(NumericEditKeys::groupingAllowsComma(text), allowed);
    }

    void shortcutsAreNotFiltered()
    {
        // Ctrl+A is the toolkit's select-all, not a refused character; after it the whole
        // text is selected and "-" replaces it.
        TVexaFloatEdit edit;
        edit.setAllowNegative(false);
        edit.setText(QStringLiteral("12"));
        QSignalSpy spy(&edit, &TVexaFloatEdit::OnInputError);
        // Ctrl+A raises no input error, and the minus then replaces the whole selection even with
        // negatives off.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, QStringLiteral("-"));
        QCOMPARE(edit.text(), QStringLiteral("-"));
        QCOMPARE(spy.count(), 0);
    }

    void refusedEnterReachesTheDialog_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("float") << Kind::Float;
        QTest::newRow("digit") << Kind::Digit;
        QTest::newRow("currency") << Kind::Currency;
    }

    void refusedEnterReachesTheDialog()
    {
        QFETCH(Kind, kind);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        // Ownership passes to the dialog, because adding the field to the layout reparents it
        // there.
        TVexaNumericEdit *edit = make(kind, true).release();
        auto *ok = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(edit);
        layout->addWidget(ok);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QSignalSpy spy(edit, &TVexaNumericEdit::OnInputError);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        // Return is refused as a character, giving one input error, yet it still reaches the
        // default button and accepts the dialog.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void leaving_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Empty text becomes 0 in all three fields. The float field leaves a minus inside as it
        // is, where the currency field turns it into 0. The digit field keeps leading zeros.
        QTest::newRow("float: empty") << Kind::Float << ""
                                      << "0";
        QTest::newRow("float: minus inside stays") << Kind::Float << "5-3"
                                                   << "5-3";
        QTest::newRow("digit: empty") << Kind::Digit << ""
                                      << "0";
        QTest::newRow("digit: text stays") << Kind::Digit << "0012"
                                           << "0012";
        QTest::newRow("currency: empty") << Kind::Currency << ""
                                         << "0";
        QTest::newRow("currency: minus inside") << Kind::Currency << "5-3"
                                                << "0";
        QTest::newRow("currency: leading minus stays") << Kind::Currency << "-5"
                                                       << "-5";
    }

    void leaving()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        auto edit = make(kind, true);
        edit->setText(text);
        leave(edit.get());
        QCOMPARE(edit->text(), shown);
    }

    void floatValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("2.5") << "2.5" << 2.5;
        QTest::newRow("negative") << "-0.75" << -0.75;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("minus alone") << "-" << 0.0;
        QTest::newRow("minus inside") << "5-3" << 0.0;
        // A comma is not a decimal point in the float field, so "1,5" reads as 0.
        QTest::newRow("comma is no decimal point") << "1,5" << 0.0;
    }

    void floatValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // "." is the point of these fields in every locale, so a German user's 2.5 reads 2.5.
        for (const QLocale &locale :
             {QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::German, QLocale::Germany)}) {
            // A field made afterwards takes this default locale; the loop shows that reading and
            // showing values does not depend on it.
            QLocale::setDefault(locale);
            TVexaFloatEdit edit;
            edit.setText(text);
            QCOMPARE(edit.Value(), value);
            edit.setValue(2.5);
            QCOMPARE(edit.text(), QStringLiteral("2.5"));
        }
        // Restores the C locale so later tests do not run under the German one.
        QLocale::setDefault(QLocale::c());
    }

    void floatShownShortest()
    {
        TVexaFloatEdit edit;
        QCOMPARE(edit.text(), QStringLiteral("0"));
        edit.setValue(2.0);
        QCOMPARE(edit.text(), QStringLiteral("2"));
        // NaN shows as "0".
        edit.setValue(std::nan(""));
        QCOMPARE(edit.text(), QStringLiteral("0"));
    }

    void currencyValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // four decimals
        QTest::newRow("grouped") << "1,234,567.25"
                                 << "1234567.2500";
        // 12.34565 to four places is a tie; half to even keeps the even 6, giving 12.3456.
        QTest::newRow("more than four decimals, half to even") << "12.34565"
                                                               << "12.3456";
        QTest::newRow("negative") << "-5"
                                  << "-5.0000";
        QTest::newRow("empty") << ""
                               << "0.0000";
        QTest::newRow("minus alone") << "-"
                                     << "0.0000";
        QTest::newRow("minus inside") << "5-3"
                                      << "0.0000";
        // Text beyond the range the field holds reads as 0. The rows take 922,337,203,685,476.9999
        // as the largest magnitude kept and 922337203685477 as beyond it.
        QTest::newRow("beyond a currency's range") << "99999999999999999999"
                                                   << "0.0000";
        QTest::newRow("largest") << "-922,337,203,685,476.9999"
                                 << "-922337203685476.9999";
        QTest::newRow("just beyond") << "922337203685477"
                                     << "0.0000";
    }

    void currencyValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        TVexaCurrEdit edit;
        edit.setText(text);
        // toString(4) prints four decimals, so each expected value carries them.
        QCOMPARE(edit.Value().toString(4), value);
    }

    void currencyShownShortest_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("2.5") << "2.5"
                             << "2.5";
        QTest::newRow("2") << "2"
                           << "2";
        // Trailing zeros of the fraction go while zeros of the integer part stay, and the value
        // read back equals the one set.
        QTest::newRow("1230") << "1230"
                              << "1230";
        QTest::newRow("negative") << "-0.0125"
                                  << "-0.0125";
        QTest::newRow("zero") << "0"
                              << "0";
    }

    void currencyShownShortest()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        TVexaCurrEdit edit;
        edit.setValue(Decimal::fromString(value));
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.Value(), Decimal::fromString(value));
    }

    void digitValue()
    {
        TVexaDigitEdit edit;
        // The digit field's value is its text, leading zeros included, and "0" when the field is
        // new.
        QCOMPARE(edit.Value(), QStringLiteral("0"));
        edit.setValue(QStringLiteral("007"));
        QCOMPARE(edit.text(), QStringLiteral("007"));
        QCOMPARE(edit.Value(), QStringLiteral("007"));
    }
};

QTEST_MAIN(TestVexaEdits)
#include "tst_vexaedits.moc"
