// A seat typing new parts on the Database window's "New Part" page and pressing Post, over and
// over, on a database of the private test server. Used by tst_newpartseats, which kills it at
// random moments or runs two at once.
//
//     newpart_child DATABASE PREFIX COUNT
//
// Posts COUNT parts (0: until killed) with the codes PREFIX-1, PREFIX-2, ...; prints "ready"
// once the window is open, then "posted <UN>" or "failed <message>" for each Post, and exits 0.
// A failure to start prints its text on stderr and exits with 3.
#include "Db.h"
#include "ScriptedPrompts.h"
#include "TDataModuleData.h"
#include "TestServer.h"
#include "TfrmDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: newpart_child DATABASE PREFIX COUNT\n");
        return 3;
    }
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    QString error;
    if (!TestServer::connect(database, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    ScriptedPrompts prompts;
    {
        QTemporaryDir home;
        TFolders folders;
        folders.ProgramIni = home.filePath(QStringLiteral("iSettings.ini"));
        TfrmDatabase w(folders);
        w.pcParts->setCurrentIndex(TfrmDatabase::pgNew);
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 1; count == 0 || i <= count; ++i) {
            const QString code = QStringLiteral("%1-%2").arg(prefix).arg(i);
            w.edNewCode->setText(code);
            prompts.clear();
            if (w.btnPostClick()) {
                const QString un = Db::scalar(QStringLiteral("SELECT UN FROM PART WHERE CATALOGUE = :C"),
                                              {{QStringLiteral("C"), code}})
                                       .toString();
                std::printf("posted %s\n", qPrintable(un));
            } else {
                std::printf("failed %s\n", qPrintable(prompts.messages().join(QLatin1Char(' ')).simplified()));
            }
            std::fflush(stdout);
        }
    }
    TestServer::disconnect();
    return 0;
}
