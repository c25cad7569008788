/*
 * Checks a row packer that builds rows field by field through begin, add and end, then reads them
 * back by position with value or values, using the pointer that end returns. Values are QVariants
 * of many types, and each must come back with the same validity, type id, null state and contents.
 * Rows are placed between other fields, packed by the thousand, or made longer than a block, to
 * show that lengths are read correctly and that earlier row pointers stay usable as more rows are
 * added. bytes reports the storage in use, and clear empties it for reuse.
 */
#include "PackedRows.h"

#include <QDateTime>
#include <QtTest>

#include <limits>

// Packed rows give back exactly what was packed: the value, its type, and whether it is null.
class TestPackedRows : public QObject
{
    Q_OBJECT

private slots:
    void valueComesBackAsItWas_data();
    void valueComesBackAsItWas();
    void fieldsOfManyRows();
    void longRowsAndBlocks();
    void clearDropsEverything();
};

namespace
{

void compareValue(const QVariant &out, const QVariant &in)
{
    QCOMPARE(out.isValid(), in.isValid());
    QCOMPARE(out.typeId(), in.typeId());
    QCOMPARE(out.isNull(), in.isNull());
    QCOMPARE(out, in);
    // Comparing QVariants does not tell a null QString or QByteArray from an empty one, so the
    // contained string or bytes are checked for null separately.
    if (in.typeId() == QMetaType::QString && !in.isNull()) {
        QCOMPARE(out.toString().isNull(), in.toString().isNull());
        QCOMPARE(out.toString().size(), in.toString().size());
    }
    if (in.typeId() == QMetaType::QByteArray && !in.isNull())
        QCOMPARE(out.toByteArray().isNull(), in.toByteArray().isNull());
}

} // namespace

void TestPackedRows::valueComesBackAsItWas_data()
{
    QTest::addColumn<QVariant>("value");
    // Typed nulls must keep their type, so a null int and a null string both come back null but
    // with different type ids.
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("null text") << QVariant(QMetaType(QMetaType::QString));
    QTest::newRow("null int") << QVariant(QMetaType(QMetaType::Int));
    QTest::newRow("null bigint") << QVariant(QMetaType(QMetaType::LongLong));
    QTest::newRow("null double") << QVariant(QMetaType(QMetaType::Double));
    QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QDate));
    QTest::newRow("null timestamp") << QVariant(QMetaType(QMetaType::QDateTime));
    QTest::newRow("null bytes") << QVariant(QMetaType(QMetaType::QByteArray));
    QTest::newRow("null bool") << QVariant(QMetaType(QMetaType::Bool));
    QTest::newRow("null short") << QVariant(QMetaType(QMetaType::Short));
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    // QString() and an empty string must both round-trip, with compareValue telling them apart;
    // the same holds for the byte arrays further down.
    QTest::newRow("null string in a value") << QVariant(QString());
    QTest::newRow("text") << QVariant(QStringLiteral("Cable tray 50mm galvanised"));
    QTest::newRow("text beyond ASCII") << QVariant(QStringLiteral("Kabel \u00d8 20 \u2013 \u00fc \u20ac \U0001F527"));
    // Lengths kept within the type byte up to 127 bytes of UTF-8, beyond it after the type byte.
    QTest::newRow("one letter") << QVariant(QStringLiteral("x"));
    QTest::newRow("127 letters") << QVariant(QString(127, QLatin1Char('a')));
    QTest::newRow("128 letters") << QVariant(QString(128, QLatin1Char('a')));
    // é takes two UTF-8 bytes, so 63 of them plus 'a' make 127 bytes and 64 of them make 128,
    // testing the limit in bytes rather than characters.
    QTest::newRow("127 bytes beyond ASCII") << QVariant(QString(63, QChar(0xe9)) + QLatin1Char('a'));
    QTest::newRow("64 letters of 128 bytes") << QVariant(QString(64, QChar(0xe9)));
    QTest::newRow("lone surrogate") << QVariant(QString(QChar(0xD800)) + QStringLiteral("x"));
    QTest::newRow("text with a nul") << QVariant(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b"));
    // Number-shaped text must come back as the same text, so leading zeros, a trailing point, a
    // lone minus and negative zero keep their spelling and stay strings.
    QTest::newRow("decimal") << QVariant(QStringLiteral("12.5000"));
    QTest::newRow("negative decimal below one") << QVariant(QStringLiteral("-0.5000"));
    QTest::newRow("zero") << QVariant(QStringLiteral("0"));
    QTest::newRow("zero with decimals") << QVariant(QStringLiteral("0.0000"));
    QTest::newRow("negative whole") << QVariant(QStringLiteral("-12"));
    QTest::newRow("leading zeros") << QVariant(QStringLiteral("007"));
    QTest::newRow("point at the end") << QVariant(QStringLiteral("1."));
    QTest::newRow("point first") << QVariant(QStringLiteral(".5"));
    QTest::newRow("negative zero") << QVariant(QStringLiteral("-0.0"));
    QTest::newRow("minus alone") << QVariant(QStringLiteral("-"));
    QTest::newRow("two points") << QVariant(QStringLiteral("1.2.3"));
    // Digit counts from 17 to 19, up to the largest signed 64-bit value written with four places,
    // probe numeric text near the 64-bit limit.
    QTest::newRow("17 digits after the point") << QVariant(QStringLiteral("0.12345678901234567"));
    QTest::newRow("18 digits") << QVariant(QStringLiteral("-12345678901234.5678"));
    QTest::newRow("19 digits") << QVariant(QStringLiteral("922337203685477.5807"));
    QTest::newRow("exponent") << QVariant(QStringLiteral("1e-05"));
    QTest::newRow("digits then text") << QVariant(QStringLiteral("12 mm"));
    QTest::newRow("int") << QVariant(int(-1));
    // Small whole numbers kept within the type byte, up to 15 and down to -16.
    QTest::newRow("int zero") << QVariant(int(0));
    // 15 and 16, and -16 and -17, sit on either side of that range.
    QTest::newRow("int 15") << QVariant(int(15));
    QTest::newRow("int 16") << QVariant(int(16));
    QTest::newRow("int -16") << QVariant(int(-16));
    QTest::newRow("int -17") << QVariant(int(-17));
    // The extremes of int and long long check that wide values keep all their bits and their type.
    QTest::newRow("int max") << QVariant(std::numeric_limits<int>::max());
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min());
    QTest::newRow("bigint max") << QVariant(std::numeric_limits<qlonglong>::max());
    QTest::newRow("bigint min") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("double") << QVariant(3.25);
    QTest::newRow("large double") << QVariant(1e300);
    QTest::newRow("date") << QVariant(QDate(2026, 12, 17));
    // A date far before the common era and an invalid QDate must both round-trip.
    QTest::newRow("early date") << QVariant(QDate(-4713, 1, 2));
    QTest::newRow("invalid date") << QVariant(QDate());
    QTest::newRow("time") << QVariant(QTime(10, 5, 3, 250));
    QTest::newRow("timestamp") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    // These bytes include a nul and 0xff, so their length, not a terminator, must bound them.
    QTest::newRow("bytes") << QVariant(QByteArray("\0\1abc\xff", 6));
    QTest::newRow("empty bytes") << QVariant(QByteArray(""));
    QTest::newRow("null bytes in a value") << QVariant(QByteArray());
    QTest::newRow("short") << QVariant::fromValue(short(5));
    // A list holding an int and a string must come back equal as a whole.
    QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("a")});
}

void TestPackedRows::valueComesBackAsItWas()
{
    QFETCH(QVariant, value);
    PackedRows rows;
    // Between two other values, so a wrong length shows in its neighbours.
    rows.begin();
    rows.add(QStringLiteral("before"));
    rows.add(value);
    rows.add(42);
    // end returns a pointer to the finished row, which serves as the handle for reading its fields
    // back.
    const uchar *row = rows.end();
    compareValue(rows.value(row, 0), QVariant(QStringLiteral("before")));
    compareValue(rows.value(row, 1), value);
    compareValue(rows.value(row, 2), QVariant(42));
    // values reads the first count fields in order and must agree with value at each position.
    const QVector<QVariant> all = rows.values(row, 3);
    QCOMPARE(all.size(), 3);
    compareValue(all[1], value);
    compareValue(all[2], QVariant(42));
}

void TestPackedRows::fieldsOfManyRows()
{
    PackedRows rows;
    std::vector<const uchar *> packed;
    std::vector<QVector<QVariant>> expected;
    // Each row holds a code, an int that is null on every third row, a decimal-shaped string, a
    // date cycling over 900 days and non-ASCII text; row 1 packs "B1", -4993, "0.0001", 2 January
    // 2020 and "Cable 1mm Ø".
    for (int i = 0; i < 20000; ++i) {
        QVector<QVariant> v{QStringLiteral("B%1").arg(i),
                            i % 3 ? QVariant(i * 7 - 5000) : QVariant(QMetaType(QMetaType::Int)),
                            QStringLiteral("%1.%2").arg(i / 10).arg(i % 10000, 4, 10, QLatin1Char('0')),
                            QDate(2020, 1, 1).addDays(i % 900),
                            QStringLiteral("Cable %1mm \u00d8").arg(i % 97)};
        rows.begin();
        for (const QVariant &x : v)
            rows.add(x);
        // Every row pointer is kept while later rows are packed, so end must return storage that
        // stays in place as the packer grows.
        packed.push_back(rows.end());
        expected.push_back(v);
    }
    QVERIFY(rows.bytes() > 0);
    // Stepping by 997 samples 21 rows spread over the whole range, from row 0 to row 19940.
    for (int i = 0; i < int(packed.size()); i += 997)
        for (int f = 0; f < expected[i].size(); ++f)
            compareValue(rows.value(packed[i], f), expected[i][f]);
    // Reading whole rows at both ends compares them with the expected vectors directly.
    QCOMPARE(rows.values(packed.back(), 5), expected.back());
    QCOMPARE(rows.values(packed.front(), 5), expected.front());
}

void TestPackedRows::longRowsAndBlocks()
{
    // Rows longer than a block, between short ones, keep their place and their neighbours'.
    PackedRows rows;
    std::vector<const uchar *> packed;
    std::vector<QString> texts;
    for (int i = 0; i < 40; ++i) {
        // Every fourth row carries 200000 or more characters and the rest 10 to 49, each a single
        // repeated letter cycling from a; row 4 is 200004 copies of e.
        const QString text = QString(i % 4 == 0 ? 200000 + i : 10 + i, QChar(u'a' + i % 26));
        rows.begin();
        rows.add(i);
        rows.add(text);
        packed.push_back(rows.end());
        texts.push_back(text);
    }
    for (int i = 0; i < 40; ++i) {
        // Fields are read only after all 40 rows exist, so a long row that moved or overwrote a
        // neighbour would show here.
        QCOMPARE(rows.value(packed[i], 0), QVariant(i));
        QCOMPARE(rows.value(packed[i], 1).toString(), texts[i]);
    }
}

void TestPackedRows::clearDropsEverything()
{
    PackedRows rows;
    rows.begin();
    rows.add(QTime(1, 2, 3));
    rows.add(QStringLiteral("x"));
    rows.end();
    QVERIFY(rows.bytes() > 0);
    // After clear, bytes is zero and the packer accepts new rows; the row pointer from before
    // clear is not read again.
    rows.clear();
    QCOMPARE(rows.bytes(), 0);
    rows.begin();
    rows.add(QTime(4, 5, 6));
    const uchar *row = rows.end();
    // A QTime round-trips too, read from the first row packed after clear.
    QCOMPARE(rows.value(row, 0), QVariant(QTime(4, 5, 6)));
}

QTEST_GUILESS_MAIN(TestPackedRows)
#include "tst_packedrows.moc"
