/*
 * Tests the string cipher against a fixed test key: exact enciphered text for known values, round
 * trips, lenient deciphering, no change without a key, and the installation key. One TestEnv is
 * made in initTestCase and dropped in cleanupTestCase, around every test function. installationKey
 * reads the key the cipher stored back through IniFile from Secrets::fileName(). Because
 * QVX_CIPHER_KEY overrides that stored key, the test unsets the variable before and after using
 * it.
 */
#include "Cipher.h"
#include "IniFile.h"
#include "TestEnv.h"

#include <QTest>

// A key of the test's own; the installation's key is never in code.
static const QString testKey = QStringLiteral("Ab1#");

class TestCipher : public QObject
{
    Q_OBJECT

private slots:
    // One environment is held for the whole run, and all test functions share it.
    void initTestCase() { m_env = std::make_unique<TestEnv>(); }
    void cleanupTestCase() { m_env.reset(); }

    // Each output is the prefix followed by two upper-case hex digits per character, so "abcde"
    // gives ten digits. The last row shows that the prefix counts only at position 0: "x.Yep.01."
    // is nine characters and is enciphered whole into eighteen digits.
    void encipher_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("enciphered");
        // a^A = 20, b^b = 00, c^1 = 52, d^# = 47, e^A = 24 (the key repeats).
        QTest::newRow("shorter than the key") << "abc"
                                              << ".Yep.01.200052";
        QTest::newRow("key repeats") << "abcde"
                                     << ".Yep.01.2000524724";
        QTest::newRow("empty value is the prefix alone") << ""
                                                         << ".Yep.01.";
        QTest::newRow("already enciphered stays") << ".Yep.01.200052"
                                                  << ".Yep.01.200052";
        QTest::newRow("prefix not at the start") << "x.Yep.01."
                                                 << ".Yep.01.394C6846314C01126F";
    }

    void encipher()
    {
        QFETCH(QString, value);
        QFETCH(QString, enciphered);
        // The second check below proves the function is idempotent: text that already starts with
        // the prefix comes back as it is.
        QCOMPARE(Vexa_Encrypt(value, testKey), enciphered);
        // Enciphering again changes nothing.
        QCOMPARE(Vexa_Encrypt(enciphered, testKey), enciphered);
    }

    // When the value equals the key, every enciphered byte is zero ("00"). That row checks that
    // zero bytes still decipher back to the full value.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("password") << "Secret99";
        QTest::newRow("empty") << "";
        QTest::newRow("bytes equal to the key give zero bytes") << "Ab1#Ab1#";
        QTest::newRow("non-ASCII") << QString::fromUtf16(u"P\u00e4ssw\u00f6rd \u20ac");
        QTest::newRow("long") << QString(300, QLatin1Char('z'));
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        const QString enciphered = Vexa_Encrypt(value, testKey);
        // The prefix is present even when the value is empty.
        QVERIFY(enciphered.startsWith(QLatin1String(JumblePrefix_v01)));
        // An empty value is skipped because every string contains the empty string.
        if (!value.isEmpty())
            QVERIFY(!enciphered.contains(value));
        QCOMPARE(Vexa_Decrypt(enciphered, testKey), value);
    }

    // Deciphering is lenient. Text without the prefix is returned unchanged. With
    // ".Yep.01.2000527", the pairs "20", "00" and "52" give "abc" and the lone "7" is dropped.
    // Lower-case hex digits are accepted too.
    void decipher_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain text stays") << "Secret99"
                                          << "Secret99";
        QTest::newRow("prefix alone") << ".Yep.01."
                                      << "";
        QTest::newRow("trailing odd character ignored") << ".Yep.01.2000527"
                                                        << "abc";
        QTest::newRow("lower-case hex") << ".Yep.01.394c6846314c01126f"
                                        << "x.Yep.01.";
    }

    void decipher()
    {
        QFETCH(QString, value);
        QFETCH(QString, plain);
        QCOMPARE(Vexa_Decrypt(value, testKey), plain);
    }

    // Without a key, both directions return the input unchanged, for the QString and the
    // QByteArray overloads alike.
    void emptyKeyLeavesValues()
    {
        QCOMPARE(Vexa_Encrypt(QStringLiteral("abc"), QString()), QStringLiteral("abc"));
        QCOMPARE(Vexa_Decrypt(QStringLiteral(".Yep.01.200052"), QString()), QStringLiteral(".Yep.01.200052"));
        QCOMPARE(Vexa_Encrypt(QByteArray("abc"), QByteArray()), QByteArray("abc"));
    }

    void installationKey()
    {
        // Without a key in the environment, one is made up once and kept, so what was
        // enciphered yesterday deciphers today.
        qunsetenv("QVX_CIPHER_KEY");
        const QString enciphered = Vexa_Encrypt(QStringLiteral("Secret99"));
        const QString key =
            IniFile(Secrets::fileName()).readString(QStringLiteral("Secrets"), QStringLiteral("CipherKey"));
        // The made-up key has four characters, the same length as the test key.
        QCOMPARE(key.size(), 4);
        // Enciphering with the stored key by hand must give the same text, which shows that the
        // stored key is the one in use.
        QCOMPARE(enciphered, Vexa_Encrypt(QStringLiteral("Secret99"), key));
        QCOMPARE(Vexa_Decrypt(enciphered), QStringLiteral("Secret99"));

        // A key set for the installation wins.
        qputenv("QVX_CIPHER_KEY", testKey.toUtf8());
        // This is the same output as the "shorter than the key" row, so the key from the variable
        // was used instead of the stored one.
        QCOMPARE(Vexa_Encrypt(QStringLiteral("abc")), QStringLiteral(".Yep.01.200052"));
        // The variable is unset again so it cannot reach later test functions in this process.
        qunsetenv("QVX_CIPHER_KEY");
    }

private:
    // Owned here so that cleanupTestCase can destroy the environment before the program ends.
    std::unique_ptr<TestEnv> m_env;
};

// Builds main without creating a QCoreApplication.
QTEST_APPLESS_MAIN(TestCipher)
#include "tst_cipher.moc"
