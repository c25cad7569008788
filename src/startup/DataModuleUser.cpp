/*
 * Reads the logon's user lists under the administration user. GetFbUserCount and
 * GetAuthorisedUsers ask the services manager through FbServerUsers. RoleHolders opens a
 * short-lived Qt SQL connection named "qvxLogonUsers" to read role grants from the database.
 * GetConnectedUsers and GetUserCount attach through a fresh TFirebirdClient. Each call opens and
 * closes its own connection, so the only state carried between calls is FAdministratorRefused,
 * which each GetFbUserCount call resets and sets.
 */
#include "DataModuleUser.h"

#include "AppError.h"
#include "FbClient.h"
#include "FirebirdClient.h"
#include "Secrets.h"
#include "UserList.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

TdmUser::TdmUser(const TConnection &connection, const TUser &user) : FConnection(connection), FUser(user) {}

int TdmUser::GetFbUserCount()
{
    // Reset first so a refusal seen by an earlier call does not outlive a later success.
    FAdministratorRefused = false;
    // Starts as Failed, so a throw that leaves the answer untouched gives 0 and no refusal.
    ServiceAnswer answer = ServiceAnswer::Failed;
    try {
        return int(FbServerUsers(FConnection, QLatin1String(kAdministrator), Secrets::vexadbaPassword(), &answer).size());
    } catch (const AppError &) {
        FAdministratorRefused = answer == ServiceAnswer::Refused;
        // Only the missing services manager gives -1; a refusal and every other failure give 0.
        return answer == ServiceAnswer::NoServiceManager ? -1 : 0;
    }
}

QStringList TdmUser::GetAuthorisedUsers()
{
    QStringList users;
    // Reserved names are compared upper-cased, but duplicates are dropped only on an exact match,
    // so "Anne" and "ANNE" would both be kept.
    auto add = [&users](const QString &name) {
        const QString upper = name.toUpper();
        if (upper == QLatin1String("SYSDBA") || upper == QLatin1String("VEXADBA") || upper == QLatin1String("NONAME"))
            return;
        if (!users.contains(name))
            users.append(name);
    };
    for (const QString &name : FbServerUsers(FConnection, QLatin1String(kAdministrator), Secrets::vexadbaPassword()))
        add(name);
    // Role holders come second, so a name the services manager already listed keeps its earlier
    // place.
    for (const QString &name : RoleHolders())
        add(name);
    return users;
}

QStringList TdmUser::RoleHolders()
{
    const QString name = QStringLiteral("qvxLogonUsers");
    QStringList holders;
    // The error is only recorded inside the block and thrown after removeDatabase, so the named
    // connection is removed on every path.
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setHostName(FConnection.ServerAddress);
        db.setDatabaseName(FConnection.Database);
        db.setUserName(QLatin1String(kAdministrator));
        db.setPassword(Secrets::vexadbaPassword());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (db.open()) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // TRIM is needed because system-table names come back blank-padded; DISTINCT lists a
            // holder of both roles once.
            q.prepare(QStringLiteral("SELECT DISTINCT TRIM(RDB$USER) FROM RDB$USER_PRIVILEGES WHERE RDB$PRIVILEGE = 'M' "
                                     "AND RDB$USER_TYPE = 8 AND RDB$RELATION_NAME IN (?, ?) ORDER BY 1"));
            q.addBindValue(QStringLiteral("SUPERVISOR"));
            q.addBindValue(QStringLiteral("ESTIMATOR"));
            if (q.exec()) {
                while (q.next())
                    holders.append(q.value(0).toString());
            } else {
                error = q.lastError().databaseText().trimmed();
            }
            // The query is released before close so the connection holds no open statement when it
            // is closed and removed.
            q = QSqlQuery();
            db.close();
        } else {
            error = db.lastError().databaseText().trimmed();
            if (error.isEmpty())
                error = db.lastError().text().trimmed();
        }
    }
    // Called outside the block, once no QSqlDatabase copy of the named connection is still in
    // scope.
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        throw AppError(error);
    return holders;
}

QStringList TdmUser::GetConnectedUsers()
{
    // The attach asks for kAdministratorRole, which is what lets the other sessions' user names be
    // seen.
    TFirebirdClient client;
    return client.AttachedUserNames(FbClient::databaseName(FConnection.ServerAddress, FConnection.Database),
                                    QLatin1String(kAdministrator), Secrets::vexadbaPassword(),
                                    QLatin1String(kAdministratorRole));
}

int TdmUser::GetUserCount()
{
    // Counts attachments, not distinct users: one user attached twice adds 2.
    return int(GetConnectedUsers().size());
}
