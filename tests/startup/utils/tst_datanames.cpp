/*
 * Tests SanitiseDataNameFieldMsg, which strips forbidden characters from a name and reports each
 * one it removes. A ScriptedPrompts object in scope during the call collects those reports. The
 * test then checks the returned text, the messages in order, and that every shown prompt is of
 * Information kind.
 */
#include "DataNames.h"
#include "ScriptedPrompts.h"

#include <QTest>

class TestDataNames : public QObject
{
    Q_OBJECT

private slots:
    void sanitise_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("messages");

        // Hyphens, slashes, parentheses, digits and spaces pass through. There is one message per
        // occurrence, not per distinct character, so "AB!!" yields two messages. A NUL character
        // is removed and reported the same way.
        QTest::newRow("clean") << "PRJ-2024/01 (main)"
                               << "PRJ-2024/01 (main)" << QStringList();
        QTest::newRow("two in a row") << "AB!!"
                                      << "AB" << QStringList{"! Character not allowed", "! Character not allowed"};
        QTest::newRow("every kind, in order") << "O\"Neil & Sons, Ltd's"
                                              << "ONeil  Sons Ltds"
                                              << QStringList{"\" Character not allowed", "& Character not allowed",
                                                             ", Character not allowed", "' Character not allowed"};
        QTest::newRow("NUL") << QString::fromUtf16(u"A\0B", 3) << "AB"
                             << QStringList{QString(QChar(0)) + QStringLiteral(" Character not allowed")};
        QTest::newRow("only forbidden") << ","
                                        << "" << QStringList{", Character not allowed"};
        QTest::newRow("empty") << ""
                               << "" << QStringList();
    }

    void sanitise()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QFETCH(QStringList, messages);
        // Created before the call, so the messages the call shows can be read back from it.
        ScriptedPrompts prompts;
        QCOMPARE(SanitiseDataNameFieldMsg(text), expected);
        QCOMPARE(prompts.messages(), messages);
        for (const auto &shown : prompts.shown)
            QCOMPARE(shown.kind, Prompts::Kind::Information);
    }
};

QTEST_APPLESS_MAIN(TestDataNames)
#include "tst_datanames.moc"
