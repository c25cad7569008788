// The Database window over a database file, to look at it as a user would:
//
//     dbwindow_demo DATABASE.FDB [browse|edit|new|kits|reports|newassembly|linedetail] [minutes]
//
// Opens the window on the page named (browse by default); "newassembly" and "linedetail" open
// the kits page and then the "New Assembly" or "Edit Assembly Item Detail" dialog over it.
// Settings go to a temporary folder; help and tutorial buttons print what they would open.

#include "Db.h"
#include "DbGrid.h"
#include "IniFile.h"
#include "QtPrompts.h"
#include "TDataModuleAssembly.h"
#include "TfmDbSearch.h"
#include "TfrmDatabase.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dbwindow_demo DATABASE.FDB [page] [minutes]\n");
        return 1;
    }
    QtPrompts qtPrompts;
    Prompts::install(&qtPrompts);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(db.lastError().text()));
            return 1;
        }
    }
    const QString page = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("browse");
    const bool minutes = argc > 3 && qstrcmp(argv[3], "minutes") == 0;
    QTemporaryDir home;
    TFolders folders;
    folders.ProgramIni = home.filePath(QStringLiteral("iSettings.ini"));
    folders.ExportDir = home.filePath(QStringLiteral("Exports"));
    folders.ReportDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/Reports");
    QDir().mkpath(folders.ExportDir);
    IniFile(folders.ProgramIni)
        .writeString(QStringLiteral("Default"), QStringLiteral("DecimalFitTimes"),
                     minutes ? QStringLiteral("False") : QStringLiteral("True"));
    int rc = 0;
    {
        TfrmDatabase w(folders);
        w.showHelp = [](int topic) { std::printf("help %d\n", topic); };
        w.showHelpKeyword = [](const QString &keyword) { std::printf("help %s\n", qPrintable(keyword)); };
        w.doShellExecute = [](const QString &video) { std::printf("video %s\n", qPrintable(video)); };
        if (page == QLatin1String("edit")) {
            w.OpenEditPart();
        } else if (page == QLatin1String("new")) {
            w.pcParts->setCurrentIndex(TfrmDatabase::pgNew);
        } else if (page == QLatin1String("kits") || page == QLatin1String("newassembly") ||
                   page == QLatin1String("linedetail")) {
            w.pcMain->setCurrentIndex(TfrmDatabase::pgKits);
        } else if (page == QLatin1String("reports")) {
            w.pcMain->setCurrentIndex(TfrmDatabase::pgReports);
        }
        if (page == QLatin1String("newassembly"))
            QTimer::singleShot(500, &w, [&w] { w.btnAssNew->click(); });
        if (page == QLatin1String("linedetail"))
            QTimer::singleShot(500, &w, [&w] {
                w.dmAssembly().qryAssDetail.first();
                w.btnItemEdit->click();
            });
        rc = w.exec();
    }
    QSqlDatabase::removeDatabase(QLatin1String(Db::kConnectionName));
    Prompts::install(nullptr);
    return rc;
}
