#include "QuitSignals.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

// The quit signals: read on the GUI thread while blocked everywhere, and given back to the
// programs this one starts.
class TestQuitSignals : public QObject
{
    Q_OBJECT

private slots:
    void signalBecomesAQuitRequest_data();
    void signalBecomesAQuitRequest();
    void startedProgramsGetTheSignalsBack();

};

void TestQuitSignals::signalBecomesAQuitRequest_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestQuitSignals::signalBecomesAQuitRequest()
{
    QFETCH(int, signal);
    QuitSignals quit;
    QSignalSpy spy(&quit, &QuitSignals::quitRequested);
    ::kill(::getpid(), signal);
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
}

void TestQuitSignals::startedProgramsGetTheSignalsBack()
{
    QuitSignals quit;
    // A started program (the updater, the extractor, the mail client, a browser) must still stop
    // when asked to, although this program keeps the signals blocked.
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("grep SigBlk /proc/self/status")});
    QVERIFY(p.waitForFinished(5000));
    const quint64 blocked =
        QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(':'), 1).trimmed().toULongLong(nullptr, 16);
    QCOMPARE(blocked & (quint64(1) << (SIGTERM - 1)), quint64(0));
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    QVERIFY(sigismember(&now, SIGTERM));
}

int main(int argc, char *argv[])
{
    QuitSignals::blockInEveryThread();
    QCoreApplication app(argc, argv);
    TestQuitSignals t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_quitsignals.moc"
