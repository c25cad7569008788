// How long Quorvex takes from the start of its process to its main window shown, on the
// embedded database with the sample catalogue and project, in a home folder of its own: with
// the update check off (no bucket set), and with it pointed at a server that accepts the
// connection and never answers.
//
//     bench_startup [runs]
// The programs come from QVX_PROG_DIR, else build/bin beside bench/bin. The window is drawn
// offscreen; QVX_QUIT_WHEN_SHOWN makes the program end once its window is up.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 9;
    QString progDir = qEnvironmentVariable("QVX_PROG_DIR");
    if (progDir.isEmpty())
        progDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin")).absolutePath();

    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral(".local/share/Tavrino/Data"));
    QDir().mkpath(data);
    QDir().mkpath(home.filePath(QStringLiteral("Documents")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.remove(QStringLiteral("FIREBIRD"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess create;
    create.setProcessEnvironment(env);
    create.start(progDir + QStringLiteral("/UpdateSQLQVX"),
                 {QStringLiteral("--database"), data + QStringLiteral("/QX.FDB"), QStringLiteral("--sample"),
                  QStringLiteral("--quiet")});
    if (!create.waitForFinished(120000) || create.exitCode() != 0) {
        out << "UpdateSQLQVX failed: " << create.readAllStandardError() << Qt::endl;
        return 1;
    }

    env.insert(QStringLiteral("QVX_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    // No installation defaults for the update check: the bucket is what Vexa.ini says.
    for (const char *v : {"QVX_UPDATE_BUCKET", "QVX_UPDATE_PUBLIC_KEY", "QVX_UPDATE_PRIVATE_KEY"})
        env.remove(QString::fromLatin1(v));
    const QString vexaIni = data + QStringLiteral("/Vexa.ini");

    auto measure = [&](const QString &what) -> bool {
        QList<double> seconds;
        for (int i = 0; i <= runs; ++i) {
            QProcess p;
            p.setProcessEnvironment(env);
            QElapsedTimer t;
            t.start();
            p.start(progDir + QStringLiteral("/Quorvex"), {});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                out << "Quorvex did not start and end cleanly: " << p.readAllStandardError() << Qt::endl;
                return false;
            }
            if (i > 0) // the first run warms the file cache
                seconds << t.nsecsElapsed() / 1e9;
        }
        std::sort(seconds.begin(), seconds.end());
        out << QStringLiteral("start to main window shown (embedded, sample data, %1): min %2 s  median %3 s  max %4 s  (%5 runs)")
                   .arg(what)
                   .arg(seconds.first(), 0, 'f', 3)
                   .arg(seconds.at(seconds.size() / 2), 0, 'f', 3)
                   .arg(seconds.last(), 0, 'f', 3)
                   .arg(seconds.size())
            << Qt::endl;
        return true;
    };

    QFile::remove(vexaIni);
    if (!measure(QStringLiteral("update check off")))
        return 1;

    // The kernel completes the connection; nothing ever reads the request or answers it.
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        out << "No port for the silent server" << Qt::endl;
        return 1;
    }
    QFile ini(vexaIni);
    if (!ini.open(QIODevice::WriteOnly)) {
        out << "Cannot write " << vexaIni << Qt::endl;
        return 1;
    }
    ini.write(QStringLiteral("[Update]\r\nBucketName=bench-bucket\r\nPublicKey=AKIDBENCH\r\nPrivateKey=bench-secret\r\n"
                             "Region=us-east-1\r\nEndpoint=http://127.0.0.1:%1\r\n")
                  .arg(silent.serverPort())
                  .toUtf8());
    ini.close();
    if (!measure(QStringLiteral("update check on a server that never answers")))
        return 1;
    return 0;
}
