// Deletes one site through the site list, as the Sites window does, on the test server:
//     sitedelete_child SERVER DATABASE SITE
// (QVX_SYSDBA_PASSWORD in the environment). Prints "deleting" before the delete and "deleted"
// once it is written; tst_sitedeletekill kills it in between.
#include "DataModuleConnection.h"
#include "Prompts.h"
#include "Secrets.h"
#include "TDataModuleSite.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    try {
        TDataModuleConnection connection(false);
        TConnection where;
        where.ServerAddress = args[1];
        where.Database = args[2];
        connection.Connect(TUser{QStringLiteral("SYSDBA"), Secrets::sysdbaPassword(), QString()}, where);
        TDataModuleSite dm;
        dm.GetSites(args[3]);
        if (dm.qrySite.recNo() < 0)
            return 3;
        std::puts("deleting");
        std::fflush(stdout);
        dm.qrySite.deleteRecord();
        std::puts("deleted");
        std::fflush(stdout);
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
