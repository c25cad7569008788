/*
 * Each test drives Chk_VersionNo against a Python endpoint run as a child process: startEndpoint
 * writes the reply into body.xml, starts the script and waits for the port file it writes, and
 * requests() reads back the one line the script logs per request. writeSettings puts enciphered
 * update settings into a Vexa.ini under the TestEnv data home, and runCheck waits on the check's
 * finished signal. init and cleanup give every test a freshly shown main window, no Vexa.ini and
 * no update variables in the environment. A serving endpoint is kept across tests and restarted
 * only when the mode changes; a hanging one is stopped after its test.
 */
#include "Cipher.h"
#include "IniFile.h"
#include "TestEnv.h"
#include "TfrmUpdateWarning.h"
#include "UpdateCheck.h"
#include "VersionInfo.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

// The update check against an S3-compatible endpoint on loopback that accepts only requests
// signed for its key pair (tests/update/s3_endpoint.py, checking with botocore): what the
// version file says, what the settings say, failures of every kind, and that the program
// never waits for the answer.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void versionFile_data();
    void versionFile();
    void defaultsFromTheInstallation();
    void noBucketNoNetwork();
    void serverThatNeverAnswers();
    void quittingDoesNotWait();
    void digitsOnlyComparison_data();
    void digitsOnlyComparison();
    void notice();

private:
    // Starts the endpoint serving `body` ("hang": never answering); returns its address.
    QString startEndpoint(const QByteArray &body, const QString &mode = QStringLiteral("serve"));
    void stopEndpoint();
    QStringList requests() const;
    void writeSettings(const QString &endpoint, const QString &secret, bool bucket = true);
    // Runs a check to its end: whether it showed the notice.
    bool runCheck(TUpdateCheck::Options options = {});

    std::unique_ptr<TestEnv> m_env;
    QTemporaryDir m_dir;
    QProcess m_endpoint;
    QString m_endpointMode;
    QString m_endpointUrl;
    std::unique_ptr<QMainWindow> m_main;
    QString m_vexaIni;
    static constexpr const char *kAccessKey = "AKIDQVXTEST0001";
    static constexpr const char *kSecretKey = "wJupzHAczKUZG/B5EALAG/qUcYxjMJLWXGJZY";
    static constexpr const char *kRegion = "eu-west-2";
    static constexpr const char *kBucket = "tavrino-updates";
};

void TestUpdateCheck::initTestCase()
{
    // A QSKIP in initTestCase skips every test of the class.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("No /usr/bin/python3 for the S3 endpoint");
    m_env = std::make_unique<TestEnv>();
    m_vexaIni = m_env->dataHome() + "/Tavrino/Data/Vexa.ini";
    QDir().mkpath(QFileInfo(m_vexaIni).absolutePath());
    // Set once for the whole run, before any test writes enciphered settings or starts a check.
    qputenv("QVX_CIPHER_KEY", "Qx7k");
}

void TestUpdateCheck::cleanupTestCase()
{
    // A serving endpoint is never stopped by cleanup, so the last one is killed here.
    stopEndpoint();
}

void TestUpdateCheck::init()
{
    // The notice is looked up as a child of this window and centred on it, so each test needs its
    // own window, shown and exposed before any frame geometry is compared.
    m_main = std::make_unique<QMainWindow>();
    m_main->resize(800, 600);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void TestUpdateCheck::cleanup()
{
    // A hanging endpoint keeps its requests open: it does not outlive its test.
    if (m_endpointMode == QLatin1String("hang"))
        stopEndpoint();
    // Deleting the window also deletes any notice still parented to it.
    m_main.reset();
    QFile::remove(m_vexaIni);
    // defaultsFromTheInstallation sets these; left set, they would supply defaults to every later
    // test.
    for (const char *v : {"QVX_UPDATE_BUCKET", "QVX_UPDATE_PUBLIC_KEY", "QVX_UPDATE_PRIVATE_KEY"})
        qunsetenv(v);
}

QString TestUpdateCheck::startEndpoint(const QByteArray &body, const QString &mode)
{
    // Removed even when the endpoint is reused, so requests() lists only this test's requests.
    QFile::remove(m_dir.filePath("log"));
    QFile f(m_dir.filePath("body.xml"));
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(body);
    f.close();
    // A serving endpoint reads the file afresh for every request: it is started once.
    if (m_endpoint.state() == QProcess::Running && m_endpointMode == mode && !m_endpointUrl.isEmpty())
        return m_endpointUrl;
    stopEndpoint();
    // Without this, the wait below could read the port a stopped process left behind.
    QFile::remove(m_dir.filePath("port"));
    m_endpointMode = mode;
    // The script's stderr shows in the test output; its stdout is not read.
    m_endpoint.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_endpoint.start(QStringLiteral("/usr/bin/python3"),
                     {qEnvironmentVariable("QVX_SOURCE_DIR") + "/tests/update/s3_endpoint.py", "--port-file",
                      m_dir.filePath("port"), "--log-file", m_dir.filePath("log"), "--access-key", kAccessKey,
                      "--secret-key", kSecretKey, "--region", kRegion, "--bucket", kBucket, "--body-file",
                      m_dir.filePath("body.xml"), "--mode", mode});
    // Polls up to 600 times 100 ms, that is 60 s; a script that exits first gives an empty
    // address, which every caller checks.
    for (int i = 0; i < 600 && !QFileInfo::exists(m_dir.filePath("port")); ++i) {
        if (m_endpoint.state() == QProcess::NotRunning)
            return QString();
        QTest::qWait(100);
    }
    QFile port(m_dir.filePath("port"));
    if (!port.open(QIODevice::ReadOnly))
        return QString();
    // The file holds only the port number; trimmed() drops a trailing newline.
    m_endpointUrl = "http://127.0.0.1:" + QString::fromLatin1(port.readAll()).trimmed();
    return m_endpointUrl;
}

void TestUpdateCheck::stopEndpoint()
{
    if (m_endpoint.state() != QProcess::NotRunning) {
        m_endpoint.kill();
        // Waiting makes sure the old process has exited before a new one writes the same port and
        // log files.
        m_endpoint.waitForFinished();
    }
    // An empty address makes the next startEndpoint start a process instead of reusing this one.
    m_endpointUrl.clear();
}

QStringList TestUpdateCheck::requests() const
{
    QFile f(m_dir.filePath("log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // One request per line, for example "GET /<bucket>/CurrentVersion.xml served"; SkipEmptyParts
    // drops the empty piece after the final newline.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void TestUpdateCheck::writeSettings(const QString &endpoint, const QString &secret, bool bucket)
{
    IniFile ini(m_vexaIni);
    // With bucket false BucketName is left out, as noBucketNoNetwork needs.
    if (bucket)
        ini.writeString("Update", "BucketName", Vexa_Encrypt(QString::fromLatin1(kBucket)));
    ini.writeString("Update", "PublicKey", Vexa_Encrypt(QString::fromLatin1(kAccessKey)));
    ini.writeString("Update", "PrivateKey", Vexa_Encrypt(secret));
    ini.writeString("Update", "Endpoint", Vexa_Encrypt(endpoint));
    // Region is the only value written without Vexa_Encrypt.
    ini.writeString("Update", "Region", QString::fromLatin1(kRegion));
}

bool TestUpdateCheck::runCheck(TUpdateCheck::Options options)
{
    TUpdateCheck *check = Chk_VersionNo("QVX", QString(), m_vexaIni, m_main.get(), options);
    // A null check means nothing was started, which counts as no notice.
    if (!check)
        return false;
    // finished carries one bool, whether the notice was shown; wait() returns false after 60 s
    // without it.
    QSignalSpy done(check, &TUpdateCheck::finished);
    if (!done.wait(60000))
        return false;
    return done.first().first().toBool();
}

void TestUpdateCheck::versionFile_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("credentials");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<bool>("notice");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QTest::newRow("higher version") << head + "<Products><QVE>9.9.9</QVE><QVX>99.0.0.1</QVX></Products>" << true
                                    << "served" << true;
    // Spaces and newlines around the version must not stop it counting as higher.
    QTest::newRow("higher, padded") << head + "<Products>\n  <QVX> 1.0.1 </QVX>\n</Products>" << true << "served" << true;
    // QVX_VERSION is pasted into the literal, so this row equals the build's own version.
    QTest::newRow("equal") << head + "<Products><QVX>" QVX_VERSION "</QVX></Products>" << true << "served" << false;
    QTest::newRow("lower") << head + "<Products><QVX>0.9.9</QVX></Products>" << true << "served" << false;
    QTest::newRow("no element for the product") << head + "<Products><QVE>99.0</QVE></Products>" << true << "served"
                                                << false;
    // Only a product element directly under the root is read; a deeper one shows nothing.
    QTest::newRow("element further down") << head + "<Products><Old><QVX>99.0</QVX></Old></Products>" << true
                                          << "served" << false;
    QTest::newRow("letters") << head + "<Products><QVX>99.0b</QVX></Products>" << true << "served" << false;
    QTest::newRow("empty version") << head + "<Products><QVX></QVX></Products>" << true << "served" << false;
    QTest::newRow("not well-formed") << head + "<Products><QVX>99.0</QVX>" << true << "served" << false;
    // The wrong secret makes the signature fail; the endpoint still logs the refused request.
    QTest::newRow("bad credentials") << head + "<Products><QVX>99.0</QVX></Products>" << false
                                     << "refused: signature mismatch" << false;
}

// Only a signed request gets the file; only a well-formed file whose product element holds a
// higher version shows the notice, over the main window.
void TestUpdateCheck::versionFile()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, credentials);
    QFETCH(QString, logged);
    QFETCH(bool, notice);
    // Rows after the first reuse the running endpoint, which reads the rewritten body.xml.
    const QString endpoint = startEndpoint(xml);
    QVERIFY(!endpoint.isEmpty());
    writeSettings(endpoint, credentials ? QString::fromLatin1(kSecretKey) : QStringLiteral("not-the-secret"));
    QCOMPARE(runCheck(), notice);
    // Exactly one request per check: a refused or unreadable answer is not retried.
    QCOMPARE(requests(), QStringList{QStringLiteral("GET /%1/CurrentVersion.xml %2").arg(kBucket, logged)});
    // A QPointer, because the notice deletes itself and this must turn null rather than dangle.
    QPointer<TfrmUpdateWarning> shown = m_main->findChild<TfrmUpdateWarning *>();
    QCOMPARE(bool(shown), notice);
    if (notice) {
        QCOMPARE(shown->windowTitle(), QStringLiteral("Program Information"));
        QCOMPARE(shown->lblText->text(), QStringLiteral("\nA new version is available for download"));
        // Allowances of 5 s and 15 s around the notice's own one and six seconds.
        QTRY_VERIFY_WITH_TIMEOUT(shown && shown->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 15000);
    }
}

// Settings missing from Vexa.ini come from the installation's defaults.
void TestUpdateCheck::defaultsFromTheInstallation()
{
    const QString endpoint = startEndpoint("<Products><QVX>99.0</QVX></Products>");
    QVERIFY(!endpoint.isEmpty());
    // Only Endpoint and Region are in the file; the bucket and both keys must come from the
    // environment.
    IniFile(m_vexaIni).writeString("Update", "Endpoint", Vexa_Encrypt(endpoint));
    IniFile(m_vexaIni).writeString("Update", "Region", QString::fromLatin1(kRegion));
    qputenv("QVX_UPDATE_BUCKET", kBucket);
    qputenv("QVX_UPDATE_PUBLIC_KEY", kAccessKey);
    qputenv("QVX_UPDATE_PRIVATE_KEY", kSecretKey);
    const TUpdateSettings s = ReadUpdateSettings(m_vexaIni);
    QCOMPARE(s.BucketName, QString::fromLatin1(kBucket));
    QCOMPARE(s.Endpoint, endpoint);
    QVERIFY(runCheck());
    QCOMPARE(requests().size(), 1);
}

void TestUpdateCheck::noBucketNoNetwork()
{
    const QString endpoint = startEndpoint("<Products><QVX>99.0</QVX></Products>");
    QVERIFY(!endpoint.isEmpty());
    writeSettings(endpoint, QString::fromLatin1(kSecretKey), false);
    // With no bucket Chk_VersionNo returns null at once and sends nothing.
    QCOMPARE(Chk_VersionNo("QVX", QString(), m_vexaIni, m_main.get()), nullptr);
    // An enciphered empty name is no bucket either.
    IniFile(m_vexaIni).writeString("Update", "BucketName", Vexa_Encrypt(QString()));
    QCOMPARE(Chk_VersionNo("QVX", QString(), m_vexaIni, m_main.get()), nullptr);
    // Gives any request that was sent time to reach the log before checking that it is empty.
    QTest::qWait(200);
    QCOMPARE(requests(), QStringList());
}

// The check returns at once; while the server keeps the request the program goes on, and the
// end of the wait shows nothing. A port with no server behaves the same.
void TestUpdateCheck::serverThatNeverAnswers()
{
    // In "hang" mode the endpoint takes the request and never replies.
    const QString endpoint = startEndpoint(QByteArray(), "hang");
    QVERIFY(!endpoint.isEmpty());
    writeSettings(endpoint, QString::fromLatin1(kSecretKey));
    TUpdateCheck::Options quick;
    // A 1.5 s timeout ends the wait well within the 30 s allowed below.
    quick.timeoutMs = 1500;
    TUpdateCheck *check = Chk_VersionNo("QVX", QString(), m_vexaIni, m_main.get(), quick);
    QVERIFY(check);
    QSignalSpy done(check, &TUpdateCheck::finished);
    // The request is already at the server while finished has not fired: the call did not block.
    QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 10000);
    QCOMPARE(done.size(), 0);
    QVERIFY(done.wait(30000));
    QCOMPARE(done.first().first().toBool(), false);
    QVERIFY(!m_main->findChild<TfrmUpdateWarning *>());

    stopEndpoint();
    // Listening then closing yields a loopback port with, in all likelihood, no listener, so the
    // connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    writeSettings(QStringLiteral("http://127.0.0.1:%1").arg(port), QString::fromLatin1(kSecretKey));
    QCOMPARE(runCheck(quick), false);
    QVERIFY(!m_main->findChild<TfrmUpdateWarning *>());
}

// Ending the program while the server keeps the request stops the download at once, however
// long the timeout (a check that waited would hold the test until its own time limit).
void TestUpdateCheck::quittingDoesNotWait()
{
    const QString endpoint = startEndpoint(QByteArray(), "hang");
    QVERIFY(!endpoint.isEmpty());
    writeSettings(endpoint, QString::fromLatin1(kSecretKey));
    TUpdateCheck::Options slow;
    // Hour-long limits: only deleting the check can end this download within the test.
    slow.connectTimeoutMs = 3600 * 1000;
    slow.timeoutMs = 3600 * 1000;
    QPointer<TUpdateCheck> check = Chk_VersionNo("QVX", QString(), m_vexaIni, m_main.get(), slow);
    QVERIFY(check);
    // Owned by the application rather than the main window, so it does not die with the window;
    // here it is deleted directly.
    QCOMPARE(check->parent(), QCoreApplication::instance());
    QTRY_COMPARE_WITH_TIMEOUT(requests().size(), 1, 10000);
    QSignalSpy done(check.data(), &TUpdateCheck::finished);
    // Deleting mid-request must not emit finished nor later show a notice.
    delete check.data();
    QCOMPARE(done.size(), 0);
    // Lets queued events run, so a notice posted during deletion would already be there.
    QTest::qWait(100);
    QVERIFY(!m_main->findChild<TfrmUpdateWarning *>());
}

void TestUpdateCheck::digitsOnlyComparison_data()
{
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("newer");
    QTest::newRow("higher last part") << "2.1.2.0" << "2.1.1.1" << true;
    QTest::newRow("same") << "2.1.1.1" << "2.1.1.1" << false;
    QTest::newRow("lower") << "2.1.1.0" << "2.1.1.1" << false;
    // The digits are read as one number, whatever the dots: 2.1 is 21, below 100.
    QTest::newRow("fewer parts") << "2.1" << "1.0.0" << false;
    QTest::newRow("letters") << "2.1.2b" << "2.1.1" << false;
    QTest::newRow("own version with letters") << "2.1.2" << "2.1.1-dev" << false;
    // No digits at all is never newer.
    QTest::newRow("nothing") << "" << "1.0.0" << false;
    QTest::newRow("only dots") << "..." << "1.0.0" << false;
    // A number of digits too large to read is not taken as newer.
    QTest::newRow("too many digits") << "99999999999999999999999" << "1.0.0" << false;
}

void TestUpdateCheck::digitsOnlyComparison()
{
    QFETCH(QString, latest);
    QFETCH(QString, own);
    QFETCH(bool, newer);
    QCOMPARE(IsNewerVersion(latest, own), newer);
}

// The notice: sky-blue, slightly see-through, bold red centred text; on screen one second
// after it is made, not modal, centred on its owner; gone and freed six seconds after it was
// made.
void TestUpdateCheck::notice()
{
    // Created directly, not through a check, with the parent that runCheck's notices get.
    QPointer<TfrmUpdateWarning> w = new TfrmUpdateWarning(m_main.get(), "Program Information",
                                                          "\rA new version is available for download");
    QVERIFY(!w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Program Information"));
    // Opacity 240 out of 255, allowing for rounding by the window system.
    QVERIFY(qAbs(w->windowOpacity() - 240.0 / 255.0) < 0.01);
    QCOMPARE(w->palette().color(QPalette::Window), QColor(0x87, 0xCE, 0xEB));
    QCOMPARE(w->lblText->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(w->lblText->font().bold());
    QCOMPARE(w->lblText->alignment(), Qt::AlignCenter);
    // Timer1 runs from construction and has stopped once the notice is on screen, so it fires once
    // to show it.
    QVERIFY(w->Timer1->isActive());
    QCOMPARE(w->Timer1->interval(), 1000);
    QCOMPARE(w->Timer2->interval(), 6000);
    QTRY_VERIFY_WITH_TIMEOUT(w && w->isVisible(), 5000);
    QVERIFY(!w->isModal());
    QVERIFY(!w->Timer1->isActive());
    // Two pixels of slack for rounding when centring on the owner's frame.
    QVERIFY(qAbs(w->frameGeometry().center().x() - m_main->frameGeometry().center().x()) <= 2);
    QVERIFY(qAbs(w->frameGeometry().center().y() - m_main->frameGeometry().center().y()) <= 2);
    // The notice frees itself; 15 s leaves room over its six seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!w, 15000);
}

// QTEST_MAIN makes a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
