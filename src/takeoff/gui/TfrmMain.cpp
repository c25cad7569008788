#include "TfrmMain.h"

#include "AppState.h"
#include "DataModuleChkSQL.h"
#include "DataModuleConnection.h"
#include "Db.h"
#include "Prompts.h"
#include "TdmPlan.h"

#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quorvex"));
    resize(1280, 800);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    FConnectionLabel = new QLabel(central);
    FConnectionLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FConnectionLabel);
    setCentralWidget(central);
    // A failed connect asked the program to end: nothing to set up.
    if (AppState::terminated())
        return;
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormCreate()
{
    FFolders = GetFolders();
    FdmPlan = std::make_unique<TdmPlan>();
    const bool connected = DataModuleConnection && DataModuleConnection->connected();
    QString where;
    if (connected) {
        const TConnection &c = DataModuleConnection->FConnection;
        where = c.ServerAddress.isEmpty() ? QStringLiteral("Embedded database: %1").arg(c.Database)
                                          : QStringLiteral("Server %1: %2").arg(c.ServerAddress, c.Database);
        where += QStringLiteral("\nUser %1, role %2").arg(DataModuleConnection->FUser.Username,
                                                          DataModuleConnection->FUser.Role);
    } else {
        where = QStringLiteral("Not connected to a database");
    }
    FConnectionLabel->setText(where);
    statusBar()->showMessage(where.section(QLatin1Char('\n'), 0, 0));
    if (!connected)
        return;
    try {
        Chk_SQL_Version();
        FdmPlan->SelectDefaults();
        FdmPlan->SelectPlanSizes();
    } catch (const AppError &e) {
        prompts().error(e.message());
    }
}

void TfrmMain::Chk_SQL_Version()
{
    TDataModuleChkSQL chk;
    chk.Chk_SQL_QVX_Version();
}
