/*
 * Tests SendMail and MailClient, which hand a message to an xdg-email launcher as options and map
 * its exit status to MAPI-style codes and error boxes. A shell script named xdg-email, placed
 * first on PATH, logs its arguments NUL-separated and exits with the status and delay given by
 * environment variables. initTestCase sets this up once, and init clears the log and those
 * variables before each test. Each test installs ScriptedPrompts so that boxes are recorded, not
 * displayed.
 */
#include "ScriptedPrompts.h"
#include "SendMail.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A stand-in for xdg-email, first on PATH: it records its arguments (one per NUL-terminated
// entry) and ends with the status the test asks for.
static const char fakeLauncher[] = R"(#!/bin/sh
[ -n "$FAKE_MAIL_LOG" ] && printf '%s\0' "$@" > "$FAKE_MAIL_LOG"
[ -n "$FAKE_MAIL_SLEEP" ] && sleep "$FAKE_MAIL_SLEEP"
exit "${FAKE_MAIL_EXIT:-0}"
)";

class TestSendMail : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // PATH as it was before initTestCase, restored in cleanupTestCase.
    QByteArray m_path;

    // The file the script writes its arguments to, named to it through FAKE_MAIL_LOG.
    QString log() const { return m_dir.filePath(QStringLiteral("args")); }

    // The arguments the launcher was given; nothing when it was never run.
    std::optional<QStringList> launched() const
    {
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        // Each argument ends in a NUL, so splitting leaves one empty string after the last
        // argument; that string is dropped, and an empty log gives an empty list.
        QStringList args = QString::fromUtf8(f.readAll()).split(QChar(0));
        args.removeLast(); // after the last terminator
        return args;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile script(m_dir.filePath(QStringLiteral("xdg-email")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(fakeLauncher);
        script.close();
        // The script needs owner execute permission to be run when found through PATH.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = qgetenv("PATH");
        // The temporary directory goes before the old PATH so this xdg-email is found ahead of any
        // installed one.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
        qputenv("FAKE_MAIL_LOG", QFile::encodeName(log()));
    }

    void cleanupTestCase() { qputenv("PATH", m_path); }

    void init()
    {
        // Removing the log lets launched() tell whether this test ran the launcher at all.
        QFile::remove(log());
        qunsetenv("FAKE_MAIL_EXIT");
        qunsetenv("FAKE_MAIL_SLEEP");
    }

    void wholeMessage()
    {
        ScriptedPrompts prompts;
        const QString report = m_dir.filePath(QStringLiteral("Report 1.pdf"));
        QFile f(report);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString missing = m_dir.filePath(QStringLiteral("gone.pdf"));

        // One attachment exists and one does not. The missing one is warned about and left out,
        // and the call still succeeds.
        const int result =
            SendMail(QStringLiteral("Jo Bloggs"), QStringLiteral("jo@example.com"), QStringLiteral("Estimating"),
                     QStringLiteral("est@example.com"), QString::fromUtf16(u"Take-off \u2013 \u00c5ngstr\u00f6m"),
                     QStringLiteral("Line 1\rLine 2"), {report, missing}, true);
        QCOMPARE(result, int(SUCCESS_SUCCESS));
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("File ") + missing +
                                                 QStringLiteral(" Not Found. Unable to Attach to Email!")});
        QCOMPARE(prompts.shown.at(0).kind, Prompts::Kind::Warning);
        // Neither name nor the sender address is passed. The recipient address comes last, after
        // the options, and the body's carriage return is passed unchanged.
        const QStringList expected{
            "--utf8", "--subject",      QString::fromUtf16(u"Take-off \u2013 \u00c5ngstr\u00f6m"),
            "--body", "Line 1\rLine 2", "--attach",
            report,   "jo@example.com"};
        QCOMPARE(launched(), std::optional<QStringList>(expected));
    }

    void emptyMessageStillOpens()
    {
        // No recipient, subject or text: the compose window opens empty for the user to fill.
        ScriptedPrompts prompts;
        QCOMPARE(SendMail({}, {}, {}, {}, {}, {}, {}, true), int(SUCCESS_SUCCESS));
        // With nothing given, the launcher still runs with only --utf8 and no box is shown.
        QCOMPARE(launched(), std::optional<QStringList>(QStringList{"--utf8"}));
        QVERIFY(prompts.shown.isEmpty());
    }

    void launcherStatus_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        // Exit 0 means success with no box. Exits 1, 3 and 4 map to 2, exit 2 maps to 11 and exit
        // 5 maps to 12. Each non-zero result gives one box with the code and its text.
        QTest::newRow("success") << QByteArray("0") << 0 << QString();
        QTest::newRow("syntax") << QByteArray("1") << 2 << "MAPI Information:2 :General MAPI failure";
        QTest::newRow("file missing") << QByteArray("2") << 11 << "MAPI Information:11 :Attachment not found";
        QTest::newRow("no mail program") << QByteArray("3") << 2 << "MAPI Information:2 :General MAPI failure";
        QTest::newRow("action failed") << QByteArray("4") << 2 << "MAPI Information:2 :General MAPI failure";
        QTest::newRow("unreadable file") << QByteArray("5") << 12 << "MAPI Information:12 :Failed to open attachment";
    }

    void launcherStatus()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(int, result);
        QFETCH(QString, message);
        qputenv("FAKE_MAIL_EXIT", exitCode);
        ScriptedPrompts prompts;
        QCOMPARE(SendMail({}, QStringLiteral("jo@example.com"), {}, {}, QStringLiteral("Hi"), {}, {}, true), result);
        QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("address");
        // Each value would be read by the launcher as an option, a second recipient, an extra
        // field or a header line, or is not an address at all. All of them are refused before the
        // launcher runs.
        QTest::newRow("an option") << "--attach=/etc/passwd@x";
        QTest::newRow("two addresses") << "jo@example.com, al@example.com";
        QTest::newRow("a header of its own") << "jo@example.com?attach=/etc/passwd";
        QTest::newRow("a line break") << "jo@example.com\nBcc: al@example.com";
        QTest::newRow("no @") << "jo.example.com";
        QTest::newRow("nothing after @") << "jo@";
    }

    void refusedAddresses()
    {
        QFETCH(QString, address);
        ScriptedPrompts prompts;
        // MAPI_E_INVALID_RECIPS is shown as code 25 in the box.
        QCOMPARE(SendMail({}, address, {}, {}, {}, {}, {}, true), int(MAPI_E_INVALID_RECIPS));
        QCOMPARE(prompts.messages(), QStringList{"MAPI Information:25 :Invalid recipients"});
        // No log means the launcher was never started.
        QVERIFY(!launched());
    }

    void paddedAddressIsTrimmed()
    {
        // Fixed-width database fields come with trailing spaces.
        ScriptedPrompts prompts;
        // Spaces at both ends are trimmed while the apostrophe is kept.
        QCOMPARE(SendMail({}, QStringLiteral("  o'neil@example.com   "), {}, {}, {}, {}, {}, true), 0);
        QCOMPARE(launched(), std::optional<QStringList>(QStringList{"--utf8", "o'neil@example.com"}));
    }

    void noLauncher()
    {
        ScriptedPrompts prompts;
        MailClient client;
        // A program path that does not exist makes the start fail, which maps to MAPI_E_FAILURE.
        client.program = m_dir.filePath(QStringLiteral("no-such-launcher"));
        QCOMPARE(client.send({}, QStringLiteral("jo@example.com"), {}, {}, {}, {}, {}, true), int(MAPI_E_FAILURE));
        QCOMPARE(prompts.messages(), QStringList{"MAPI Information:2 :General MAPI failure"});
    }

    void launcherStaysOpen()
    {
        // The launcher waits on the mail program, which the user keeps open: that is success,
        // and the launcher is left running.
        qputenv("FAKE_MAIL_SLEEP", "2");
        qputenv("FAKE_MAIL_EXIT", "4");
        ScriptedPrompts prompts;
        MailClient client;
        // The client waits only 200 ms while the script sleeps 2 s before exiting with a failure
        // status. A launcher still running after the wait counts as success, and its later status
        // is never reported.
        client.waitMs = 200;
        QCOMPARE(client.send({}, QStringLiteral("jo@example.com"), {}, {}, {}, {}, {}, true), int(SUCCESS_SUCCESS));
        QVERIFY(prompts.shown.isEmpty());
        // QTRY_VERIFY polls, since the script keeps running in the background.
        QTRY_VERIFY(launched().has_value());
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Texts for codes 1 to 26 in order, looked up at index code-1 below; the null entry leaves
        // code 7 without a text.
        const char *texts[] = {"User cancelled request",
                               "General MAPI failure",
                               "Logon failure",
                               "Disk full",
                               "Insufficient memory",
                               "Access denied",
                               nullptr,
                               "Too many sessions",
                               "Too many files open",
                               "Too many recipients",
                               "Attachment not found",
                               "Failed to open attachment",
                               "Failed to write attachment",
                               "Unknown recipient",
                               "Invalid recipient type",
                               "No messages",
                               "Invalid message",
                               "Text too large.",
                               "Invalid session",
                               "Type not supported",
                               "Ambiguous recipient",
                               "Message in use",
                               "Network failure",
                               "Invalid edit fields",
                               "Invalid recipients",
                               "Not supported"};
        for (int code = 1; code <= 26; ++code) {
            if (texts[code - 1])
                QTest::addRow("%d", code) << code << QString::fromLatin1(texts[code - 1]);
        }
        // Code 7 and codes outside 1 to 26, negatives included, get a text naming the code.
        QTest::newRow("7") << 7 << "Unknown Error Code: 7";
        QTest::newRow("0") << 0 << "Unknown Error Code: 0";
        QTest::newRow("27") << 27 << "Unknown Error Code: 27";
        QTest::newRow("-1") << -1 << "Unknown Error Code: -1";
    }

    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(getMAPIError(code), text);
    }
};

QTEST_GUILESS_MAIN(TestSendMail)
#include "tst_sendmail.moc"
