/*
 * Checks each module's schema version by asking whether its version table has a row at or above
 * the required number. When no row is found, or the query fails for a reason other than
 * permissions, the user is told and the module's updater is started through a replaceable launcher
 * without waiting for it. A permission failure instead throws an AppError, and no updater is
 * started.
 */
#include "DataModuleChkSQL.h"

#include "Db.h"
#include "Initialise.h"
#include "Prompts.h"

#include <QProcess>

// The launcher defaults to a real detached start; tests swap it through setLauncher.
TDataModuleChkSQL::TDataModuleChkSQL(QObject *parent) : QObject(parent), m_launch(&TDataModuleChkSQL::launchDetached)
{
    setObjectName(QStringLiteral("DataModuleChkSQL"));
}

bool TDataModuleChkSQL::launchDetached(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

// Any returned row means the schema is current. For example, with threshold 14, a SQLVER table
// whose highest Ver_ID is 13 returns nothing, so UpdateSQL_U is launched.
void TDataModuleChkSQL::check(const QString &table, int threshold, const QString &updater)
{
    // The table and threshold are the module's own constants, never outside input.
    const QString sql = QStringLiteral("Select * From %1 where Ver_ID >= %2").arg(table).arg(threshold);
    bool launch = false;
    try {
        QSqlQuery q = Db::exec(sql);
        if (!q.next()) {
            prompts().information(QStringLiteral("SQL Requires Updating\rSQLUpdate will launch & run when you click OK"));
            launch = true;
        }
    } catch (const DbError &e) {
        // A permission failure, known by its code or by the code in its text, leaves check as an
        // AppError, and no updater is started.
        if (e.iscCode() == Db::kIscNoPermission ||
            e.message().contains(QLatin1String("ISC ERROR CODE:335544352")))
            throw AppError(QStringLiteral(
                "You do not have the correct Authoriation.\r\rCheck that you entered your correct role at Logon.\r\r"
                "If you are Certain that your logon entry is correct, \rask you system administrator to Delete and \r"
                "Re-Add your user Name,Password and Role \rusing the \"Database Utility\" administrator on the server "
                "\rto ensure that you have all the required permissions."));
        // Any other database error shows its text when there is some, and then still launches the
        // updater.
        if (!e.message().isEmpty())
            prompts().information(e.message());
        prompts().information(QStringLiteral("SQL May Require Updating\rSQLUpdate will launch & run when you click OK"));
        launch = true;
    }
    // A launch failure is only reported; check does not throw for it.
    if (launch && !m_launch(updater))
        prompts().information(QStringLiteral("UpdateSQL_U.exe Failed to Launch. Contact Support Before Continuing"));
}

void TDataModuleChkSQL::Chk_SQL_Version()
{
    check(QStringLiteral("SQLVER"), 14, QStringLiteral("UpdateSQL_U"));
}

void TDataModuleChkSQL::Chk_SQL_QVX_Version()
{
    // Version 4 numbers paths and areas from a sequence that several seats share.
    check(QStringLiteral("SQLQVXVER"), 4, programFolder() + QStringLiteral("/UpdateSQLQVX"));
}

void TDataModuleChkSQL::Chk_SQL_Kwq_Version()
{
    check(QStringLiteral("SQLKWQVER"), 2, QStringLiteral("UpdateSQLKwq"));
}

void TDataModuleChkSQL::Chk_SQL_JXF_Version()
{
    check(QStringLiteral("SQLJXFVER"), 1, QStringLiteral("UpdateSQLJXF"));
}
