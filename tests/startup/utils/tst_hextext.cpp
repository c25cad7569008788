/*
 * Checks the conversion between raw bytes and hexadecimal text in both directions, using Qt Test
 * data rows. Each byte becomes two upper-case digits, high half first. Reading takes exactly the
 * requested number of bytes from the front of the text and accepts either case. When the text
 * holds fewer than two digits per requested byte, it throws AppError before writing anything. A
 * round trip over all 256 byte values ties the encoder to QByteArray::toHex.
 */
#include "AppError.h"
#include "HexText.h"

#include <QTest>

class TestHexText : public QObject
{
    Q_OBJECT

private slots:
    void toHex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // Bytes with the top bit set must still give exactly two digits each.
        QTest::newRow("high half first, upper case") << QByteArray("\x00\x01\xab\xff", 4) << QByteArray("0001ABFF");
        QTest::newRow("text") << QByteArray("Qv") << QByteArray("5176");
    }

    void toHex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, hex);
        // Both encoder overloads, the QByteArray one and the pointer-plus-length one, must agree.
        // Decoding the expected text with the byte count must give the input back.
        QCOMPARE(aBinaryToHexText(bytes), hex);
        QCOMPARE(aBinaryToHexText(bytes.constData(), bytes.size()), hex);
        QCOMPARE(aHexTextToBinary(hex, bytes.size()), bytes);
    }

    void absentBuffer()
    {
        // A null pointer or a negative length gives an empty result rather than an exception,
        // unlike the short-text decode case below.
        QCOMPARE(aBinaryToHexText(nullptr, 4), QByteArray());
        QCOMPARE(aBinaryToHexText("ab", -1), QByteArray());
    }

    void fromHex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pairs") << QByteArray("0001ABFF") << 4 << QByteArray("\x00\x01\xab\xff", 4);
        QTest::newRow("lower case") << QByteArray("abff") << 2 << QByteArray("\xab\xff", 2);
        // Decoding reads only length*2 characters from the front, so extra text is ignored, even a
        // single unpaired character.
        QTest::newRow("only what is asked") << QByteArray("ABCDEF") << 1 << QByteArray("\xab", 1);
        QTest::newRow("odd character left over") << QByteArray("ABC") << 1 << QByteArray("\xab", 1);
        // Characters that are no hexadecimal digit read as 0.
        QTest::newRow("non-hex digit") << QByteArray("G1Z-") << 2 << QByteArray("\x01\x00", 2);
        QTest::newRow("nothing asked") << QByteArray() << 0 << QByteArray();
    }

    void fromHex()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        QFETCH(QByteArray, bytes);
        QCOMPARE(aHexTextToBinary(text, length), bytes);
    }

    void shortText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length");
        QTest::newRow("one character short") << QByteArray("ABC") << 2;
        QTest::newRow("empty") << QByteArray() << 1;
    }

    void shortText()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        // The buffer is pre-filled with 'x' so the check after the catch proves the length is
        // validated before any byte is written.
        char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        try {
            aHexTextToBinary(text, buffer, length);
            QFAIL("no error for text too short");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid text in aHexTextToBinary"));
        }
        QCOMPARE(QByteArray(buffer, 8), QByteArray("xxxxxxxx")); // nothing written
    }

    void writesOnlyTheGivenLength()
    {
        char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
        // Length 2 consumes the first four digits and writes two bytes; the remaining four buffer
        // bytes must stay 'x'.
        aHexTextToBinary("41424344", buffer, 2);
        QCOMPARE(QByteArray(buffer, 6), QByteArray("ABxxxx"));
    }

    void everyByteRoundTrips()
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        const QByteArray hex = aBinaryToHexText(all);
        // 256 bytes at two digits each give 512 characters.
        QCOMPARE(hex.size(), 512);
        QCOMPARE(hex, all.toHex().toUpper());
        QCOMPARE(aHexTextToBinary(hex, 256), all);
        // Decoding the lower-case form must give the same bytes.
        QCOMPARE(aHexTextToBinary(hex.toLower(), 256), all);
    }
};

QTEST_APPLESS_MAIN(TestHexText)
#include "tst_hextext.moc"
