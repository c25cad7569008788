// Shows one of the contact windows on a database, for looking at it (not a test):
//     demo_contacts DATABASE customers|sites|estimates|newproject [edit] [zip] [maintenance]
// "edit" opens the Edit page, "zip" labels addresses as in the United States, "maintenance"
// hides "Insert" as the main window's commands do.
#include "AppState.h"
#include "DataModuleConnection.h"
#include "QtPrompts.h"
#include "TfrmCustomerSearch.h"
#include "TfrmEstSearch.h"
#include "TfrmNewProjects.h"
#include "TfrmSiteSearch.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QtPrompts prompts;
    Prompts::install(&prompts);
    LocaleIC = args.contains(QStringLiteral("zip")) ? QStringLiteral("1") : QStringLiteral("44");
    TDataModuleConnection connection(false);
    TConnection where;
    where.Database = args[1];
    connection.Connect(TUser{QStringLiteral("SYSDBA"), QString(), QString()}, where);
    int rc = 0;
    if (args[2] == QLatin1String("estimates")) {
        TfrmEstSearch f;
        rc = f.exec();
    } else if (args[2] == QLatin1String("newproject")) {
        TfrmNewProjects f;
        rc = f.exec();
    } else {
        std::unique_ptr<TfrmContactSearch> f;
        if (args[2] == QLatin1String("sites"))
            f = std::make_unique<TfrmSiteSearch>();
        else
            f = std::make_unique<TfrmCustomerSearch>();
        if (args.contains(QStringLiteral("maintenance")))
            f->btnOk->hide();
        if (args.contains(QStringLiteral("edit")))
            f->pcContact->setCurrentWidget(f->tsEdit);
        rc = f->exec();
    }
    Prompts::install(nullptr);
    return rc;
}
