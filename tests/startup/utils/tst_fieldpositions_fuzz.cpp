#include "AppError.h"
#include "FieldPositions.h"
#include "HexText.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

// Random lines, arrays and hexadecimal texts against the splitters and the hexadecimal reader.
// This program is built with AddressSanitizer and Qt's bounds assertions: every line and text
// lives in a buffer of exactly its own size, so reading one character past it stops the run.
// The seed is fixed so a failure repeats; QVX_FUZZ_SEED and QVX_FUZZ_ROUNDS explore further.

class TestFieldPositionsFuzz : public QObject
{
    Q_OBJECT

private:
    static int setting(const char *name, int otherwise)
    {
        const int v = qEnvironmentVariableIntValue(name);
        return v > 0 ? v : otherwise;
    }

    QRandomGenerator m_random{quint32(setting("QVX_FUZZ_SEED", 20240611))};
    int m_rounds = setting("QVX_FUZZ_ROUNDS", 4000);

    // Quotes, delimiters and spaces often, so quoted sections and the inch-sign sequences occur.
    QString randomText(qsizetype length)
    {
        static const char16_t alphabet[] = u"\"\",,,  ;\tab1\u00e9\u20ac";
        QString s;
        s.reserve(length);
        for (qsizetype i = 0; i < length; ++i)
            s += QChar(alphabet[m_random.bounded(int(std::size(alphabet) - 1))]);
        return s;
    }

    qsizetype randomLength()
    {
        switch (m_random.bounded(20)) {
        case 0:
            return m_random.bounded(65520, 65540); // around the 16-bit limit
        case 1:
            return m_random.bounded(9990, 10020); // around the quote reach
        case 2:
            return m_random.bounded(250, 260); // around the 8-bit limit
        default:
            return m_random.bounded(0, 300);
        }
    }

    QString randomDelimiter()
    {
        static const char *const delimiters[] = {",", ",", ";", "\t", "\"", " ", "", ",,"};
        return QString::fromLatin1(delimiters[m_random.bounded(int(std::size(delimiters)))]);
    }

    // The line in storage of exactly its size, seen through a QString that does not copy it.
    static QString exact(const std::vector<char16_t> &storage)
    {
        return QString::fromRawData(reinterpret_cast<const QChar *>(storage.data()), qsizetype(storage.size()));
    }

    template <typename T>
    void checkArray(const QString &line, const QString &delimiter, const QList<T> &p, bool sentinelIsLength)
    {
        QVERIFY(p.size() >= 3);
        const int count = p.at(0);
        QCOMPARE(p.size(), count + 2);
        QCOMPARE(int(p.at(1)), 1);
        for (int k = 1; k <= count; ++k)
            QVERIFY(p.at(k + 1) > p.at(k) || (sentinelIsLength && k == count));
        QCOMPARE(int(p.last()), int(line.size()) + (sentinelIsLength ? 0 : 2));
        // The fields and their delimiters make up the line again.
        QStringList fields;
        for (int k = 1; k <= count; ++k) {
            if (sentinelIsLength && k == count)
                fields << line.mid(p.at(k) - 1);
            else
                fields << GetFieldStr(line, p, k);
        }
        QCOMPARE(fields.join(delimiter), line);
        if (delimiter.size() != 1)
            QCOMPARE(count, 1);
        for (int k = 1; k <= count; ++k)
            QVERIFY(!GetFieldStrTrim(line, p, k).contains(QLatin1Char('"')));
    }

    template <typename T> void randomArrayReads(const QString &line)
    {
        QList<T> p;
        const int size = m_random.bounded(0, 24);
        for (int i = 0; i < size; ++i)
            p.append(T(m_random.generate()));
        for (int i = 0; i < 8; ++i) {
            const int field = m_random.bounded(-3, 300);
            const QString text = GetFieldStr(line, p, field);
            QVERIFY(text.isEmpty() || line.contains(text));
            GetFieldStrTrim(line, p, field);
        }
    }

private slots:
    void splitters()
    {
        for (int round = 0; round < m_rounds; ++round) {
            const QString text = randomText(randomLength());
            const std::vector<char16_t> storage(text.utf16(), text.utf16() + text.size());
            const QString line = exact(storage);
            const QString delimiter = randomDelimiter();

            const TFieldPositions16 simple = GetFieldsPosInStr(line, delimiter);
            if (!simple.isEmpty())
                checkArray(line, delimiter, simple, false);
            else
                QVERIFY(line.size() > kMaxLine16 || line.count(delimiter) >= kFieldPositions16Elements - 2);

            const TFieldPositions8 counted = GetFieldPosAndCountInTextLine(line, delimiter);
            const TFieldPositions8 positioned = GetFieldPositionsInTextLine(line, delimiter);
            QCOMPARE(counted.isEmpty(), line.size() > kMaxLine8);
            QCOMPARE(positioned.isEmpty(), line.size() > kMaxLine8);
            if (!counted.isEmpty()) {
                checkArray(line, delimiter, counted, false);
                checkArray(line, delimiter, positioned, true);
            }
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("round %1, line starting %2").arg(round).arg(line.left(200))));

            randomArrayReads<quint8>(line);
            randomArrayReads<quint16>(line);
        }
    }

    void hexReader()
    {
        for (int round = 0; round < m_rounds * 4; ++round) {
            const int textLength = m_random.bounded(0, 70);
            std::vector<char> text(textLength);
            for (char &c : text)
                c = char(m_random.bounded(256));
            const qsizetype length = m_random.bounded(-3, 40);
            std::vector<unsigned char> buffer(length > 0 ? size_t(length) : 0);
            const QByteArrayView view(text.data(), qsizetype(text.size()));
            bool threw = false;
            try {
                aHexTextToBinary(view, buffer.data(), length);
            } catch (const AppError &) {
                threw = true;
            }
            QCOMPARE(threw, length > 0 && textLength < 2 * length);
            if (!threw && length > 0)
                QCOMPARE(aBinaryToHexText(buffer.data(), length).size(), 2 * length);
        }
    }
};

QTEST_APPLESS_MAIN(TestFieldPositionsFuzz)
#include "tst_fieldpositions_fuzz.moc"
