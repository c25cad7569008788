#include "FieldPositions.h"

#include <QTest>

enum class Rule { Simple16, TextCount8, TextLine8 };
Q_DECLARE_METATYPE(Rule)

// The fields of a line as a caller reads them: GetFieldStr for each field, and for
// GetFieldPositionsInTextLine (whose sentinel is the line length) the last field to the end.
static QStringList fieldsOf(const QString &line, const QString &delimiter, Rule rule, bool trimmed = false)
{
    QStringList fields;
    if (rule == Rule::Simple16) {
        const TFieldPositions16 p = GetFieldsPosInStr(line, delimiter);
        for (int k = 1; !p.isEmpty() && k <= p.at(0); ++k)
            fields << (trimmed ? GetFieldStrTrim(line, p, k) : GetFieldStr(line, p, k));
        return fields;
    }
    const TFieldPositions8 p = rule == Rule::TextCount8 ? GetFieldPosAndCountInTextLine(line, delimiter)
                                                        : GetFieldPositionsInTextLine(line, delimiter);
    for (int k = 1; !p.isEmpty() && k <= p.at(0); ++k) {
        if (rule == Rule::TextLine8 && k == p.at(0)) {
            QString last = line.mid(p.at(k) - 1);
            if (trimmed) {
                last = last.trimmed();
                last.remove(QLatin1Char('"'));
            }
            fields << last;
        } else {
            fields << (trimmed ? GetFieldStrTrim(line, p, k) : GetFieldStr(line, p, k));
        }
    }
    return fields;
}

class TestFieldPositions : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("trimmed");

        const QString comma = QStringLiteral(",");
        for (Rule rule : {Rule::Simple16, Rule::TextCount8, Rule::TextLine8}) {
            const char *name = rule == Rule::Simple16 ? "simple" : rule == Rule::TextCount8 ? "text" : "textline";
            auto row = [&](const char *what) -> QTestData & { return QTest::addRow("%s: %s", what, name); };
            row("quoted comma") << "A,\"B, C\",D" << comma << rule << QStringList{"A", "\"B, C\"", "D"}
                                << QStringList{"A", "B, C", "D"};
            // An inch sign: the quote before a space belongs to the text under both rules.
            row("inch sign") << "Pipe,\"12\" pipe, copper\",5" << comma << rule
                             << QStringList{"Pipe", "\"12\" pipe, copper\"", "5"}
                             << QStringList{"Pipe", "12 pipe, copper", "5"};
            row("doubled quotes") << "\"a\"\"b\",c" << comma << rule << QStringList{"\"a\"\"b\"", "c"}
                                  << QStringList{"ab", "c"};
            row("unclosed quote") << "A,\"B,C" << comma << rule << QStringList{"A", "\"B,C"} << QStringList{"A", "B,C"};
            row("empty line") << "" << comma << rule << QStringList{""} << QStringList{""};
            row("empty fields") << ",," << comma << rule << QStringList{"", "", ""} << QStringList{"", "", ""};
            row("spaces trimmed") << "  A  ,\" B \",C  " << comma << rule << QStringList{"  A  ", "\" B \"", "C  "}
                                  << QStringList{"A", " B ", "C"};
            row("tab") << "a\tb" << QStringLiteral("\t") << rule << QStringList{"a", "b"} << QStringList{"a", "b"};
            row("two-character delimiter never matches")
                << "a,,b" << QStringLiteral(",,") << rule << QStringList{"a,,b"} << QStringList{"a,,b"};
            row("empty delimiter never matches")
                << "a,b" << QString() << rule << QStringList{"a,b"} << QStringList{"a,b"};
        }
        // A quote followed by a comma and a space: the simple rule closes the quoted section
        // there, the text rule keeps it open as part of the text.
        const QString line = QStringLiteral("A,\"x\", y\",B");
        QTest::newRow("quote-comma-space: simple")
            << line << comma << Rule::Simple16 << QStringList{"A", "\"x\"", " y\",B"} << QStringList{"A", "x", "y,B"};
        QTest::newRow("quote-comma-space: text")
            << line << comma << Rule::TextCount8 << QStringList{"A", "\"x\", y\"", "B"}
            << QStringList{"A", "x, y", "B"};
        // The simple rule closes only before a comma, the text rule before anything else.
        const QString closing = QStringLiteral("\"a\"b,c");
        QTest::newRow("quote before a letter: simple")
            << closing << comma << Rule::Simple16 << QStringList{"\"a\"b,c"} << QStringList{"ab,c"};
        QTest::newRow("quote before a letter: text")
            << closing << comma << Rule::TextCount8 << QStringList{"\"a\"b", "c"} << QStringList{"ab", "c"};
        // Quote, comma, quote, space after a quote keeps it open; the next quote, followed by
        // a comma and a quote, then closes the section.
        QTest::newRow("quote-comma-quote-space")
            << "\"a\"\",\" b\",c" << comma << Rule::TextCount8 << QStringList{"\"a\"\"", "\" b\"", "c"}
            << QStringList{"a", " b", "c"};
        // The simple rule closes a quote only before a comma, whatever the delimiter.
        QTest::newRow("semicolon: simple") << "1;\"x;y\";3" << QStringLiteral(";") << Rule::Simple16
                                           << QStringList{"1", "\"x;y\";3"} << QStringList{"1", "x;y;3"};
        QTest::newRow("semicolon: text") << "1;\"x;y\";3" << QStringLiteral(";") << Rule::TextCount8
                                         << QStringList{"1", "\"x;y\"", "3"} << QStringList{"1", "x;y", "3"};
    }

    void split()
    {
        QFETCH(QString, line);
        QFETCH(QString, delimiter);
        QFETCH(Rule, rule);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, trimmed);
        QCOMPARE(fieldsOf(line, delimiter, rule), fields);
        QCOMPARE(fieldsOf(line, delimiter, rule, true), trimmed);
    }

    void positionArrays()
    {
        const QString line = QStringLiteral("A,\"B, C\",D"); // 10 characters
        QCOMPARE(GetFieldsPosInStr(line, QStringLiteral(",")), (TFieldPositions16{3, 1, 3, 10, 12}));
        QCOMPARE(GetFieldPosAndCountInTextLine(line, QStringLiteral(",")), (TFieldPositions8{3, 1, 3, 10, 12}));
        // The sentinel is the line length: GetFieldStr would drop the last character of the last
        // field, so its callers read that field to the end of the line.
        const TFieldPositions8 p = GetFieldPositionsInTextLine(line, QStringLiteral(","));
        QCOMPARE(p, (TFieldPositions8{3, 1, 3, 10, 10}));
        QCOMPARE(GetFieldStr(line, p, 2), QStringLiteral("\"B, C\""));
    }

    void fieldNumberOutside_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("0") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("one past the count") << 4;
        QTest::newRow("far past") << 100000;
    }

    void fieldNumberOutside()
    {
        QFETCH(int, field);
        const QString line = QStringLiteral("a,b,c");
        QCOMPARE(GetFieldStr(line, GetFieldPosAndCountInTextLine(line, QStringLiteral(",")), field), QString());
        QCOMPARE(GetFieldStrTrim(line, GetFieldsPosInStr(line, QStringLiteral(",")), field), QString());
        QCOMPARE(GetFieldStr(line, TFieldPositions8(), field), QString());
    }

    void lineLimits_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits8");
        QTest::addColumn<bool>("fits16");
        QTest::newRow("253 fits the 8-bit array") << 253 << true << true;
        QTest::newRow("254 does not") << 254 << false << true;
        QTest::newRow("300 does not") << 300 << false << true;
        QTest::newRow("65533 fits the 16-bit array") << 65533 << false << true;
        QTest::newRow("65534 does not") << 65534 << false << false;
    }

    void lineLimits()
    {
        QFETCH(int, length);
        QFETCH(bool, fits8);
        QFETCH(bool, fits16);
        // Fields of ten characters: "xxxxxxxxx,xxxxxxxxx,..."
        QString line;
        for (int i = 0; i < length; ++i)
            line += (i % 10 == 9) ? QLatin1Char(',') : QLatin1Char('x');
        const int count = length / 10 + 1;

        const TFieldPositions8 text = GetFieldPosAndCountInTextLine(line, QStringLiteral(","));
        const TFieldPositions8 textLine = GetFieldPositionsInTextLine(line, QStringLiteral(","));
        QCOMPARE(!text.isEmpty(), fits8);
        QCOMPARE(!textLine.isEmpty(), fits8);
        if (fits8) {
            QCOMPARE(int(text.at(0)), count);
            QCOMPARE(int(text.last()), length + 2);
            QCOMPARE(GetFieldStr(line, text, count), line.mid(10 * (count - 1)));
        } else {
            // Positions past 255 are not wrapped round into wrong fields.
            QCOMPARE(GetFieldStr(line, text, 1), QString());
        }
        const TFieldPositions16 simple = GetFieldsPosInStr(line, QStringLiteral(","));
        QCOMPARE(!simple.isEmpty(), fits16);
        if (fits16) {
            QCOMPARE(int(simple.at(0)), count);
            QCOMPARE(int(simple.last()), length + 2);
            QCOMPARE(GetFieldStr(line, simple, count), line.mid(10 * (count - 1)));
        }
    }

    void fieldCountLimit()
    {
        // The 16-bit array holds at most 16382 fields besides its count and sentinel.
        const QString most(16381, QLatin1Char(','));
        const TFieldPositions16 p = GetFieldsPosInStr(most, QStringLiteral(","));
        QCOMPARE(p.size(), kFieldPositions16Elements);
        QCOMPARE(int(p.at(0)), 16382);
        QVERIFY(GetFieldsPosInStr(most + QLatin1Char(','), QStringLiteral(",")).isEmpty());
    }

    void quoteReach_data()
    {
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("fields");
        QTest::newRow("10000 characters after the quote: closes") << 10000 << 2;
        QTest::newRow("10001 characters after the quote: stays open") << 10001 << 1;
    }

    void quoteReach()
    {
        QFETCH(int, after);
        QFETCH(int, fields);
        // "a",xxxx...: the closing quote is followed by a comma and `after` characters in all.
        const QString line = QStringLiteral("\"a\",") + QString(after - 1, QLatin1Char('x'));
        const TFieldPositions16 p = GetFieldsPosInStr(line, QStringLiteral(","));
        QCOMPARE(int(p.at(0)), fields);
    }
};

QTEST_APPLESS_MAIN(TestFieldPositions)
#include "tst_fieldpositions.moc"
