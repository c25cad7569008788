// The discount windows and the new item dialog over a database file, to look at them as a user
// would (the database's fallback user, with the supervisor's role):
//
//     discounts_demo DATABASE.FDB [discounts|new|labour|material]

#include "CatalogueItemPicker.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "FbClient.h"
#include "QtPrompts.h"
#include "TDataModuleData.h"
#include "TfrmDiscount.h"
#include "TfrmItemsNew.h"
#include "TfrmMarkupGroup.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: discounts_demo DATABASE.FDB [discounts|new|labour|material]");
        return 1;
    }
    // The second argument picks the window; anything other than "new", "labour" or "material", or
    // no argument at all, opens the discount window.
    const QString which = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("discounts");
    FbClient::shareEmbeddedEngine();
    QtPrompts qtPrompts;
    // Prompts are installed before any window exists so that messages go through Qt dialogs, and
    // they are removed again before qtPrompts is destroyed.
    Prompts::install(&qtPrompts);
    {
        // The handle lives only in this block; the connection stays registered under
        // Db::kConnectionName, which is how the windows find it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
        db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
        // This uses the database's fallback user with the supervisor's role and UTF8 as the client
        // character set, as a user of the discount windows would have.
        db.setUserName(QStringLiteral("NONAME"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=SUPERVISOR;ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open()) {
            qWarning("%s", qPrintable(db.lastError().text()));
            return 1;
        }
    }
    TDataModuleConnection connection(false);
    // The settings file goes in a folder that is removed when home goes out of scope, so every run
    // starts from fresh settings.
    QTemporaryDir home;
    const QString ini = home.filePath(QStringLiteral("iSettings.ini"));
    RegisterMarkupPickers();
    int rc = 0;
    if (which == QLatin1String("new")) {
        TDataModuleData data(ini);
        CatalogueItemPicker picker(data);
        // data and picker are declared before the dialog, so they are destroyed after it.
        TfrmItemsNew f(data, picker);
        rc = f.exec();
    } else if (which == QLatin1String("labour") || which == QLatin1String("material")) {
        TfrmMarkupGroup f(which == QLatin1String("labour") ? TfrmMarkupGroup::Kind::Labour
                                                           : TfrmMarkupGroup::Kind::Material);
        rc = f.exec();
    } else {
        // The discount window gets the temporary settings file and the folder this program runs
        // from.
        TfrmDiscount f(ini, QCoreApplication::applicationDirPath());
        rc = f.exec();
    }
    Prompts::install(nullptr);
    return rc == QDialog::Accepted ? 0 : 0;
}
