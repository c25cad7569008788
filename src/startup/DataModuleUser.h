#pragma once

#include "Initialise.h"

#include <QStringList>

// The server's users and the database's attached users, as the logon needs them.
//
// Both lists are read under the program's administration user "VEXADBA", whose password is
// the installation's (Secrets). UpdateSQLQVX sets that user up as an administrator of the
// program's database only (role RDB$ADMIN there), which Firebird 3 requires before it shows
// anyone the other sessions' user names; it is not a user administrator of the server.
class TdmUser
{
public:
    static constexpr const char *kAdministrator = "VEXADBA";
    // The database role under which the administration user may see every attachment.
    static constexpr const char *kAdministratorRole = "RDB$ADMIN";

    TdmUser(const TConnection &connection, const TUser &user);

    // The number of users the services manager lists; -1 when the server has none; 0 when the
    // list cannot be read for any other reason. AdministratorRefused() then tells whether the
    // server refused the administration user's name and password.
    int GetFbUserCount();
    bool AdministratorRefused() const { return FAdministratorRefused; }

    // The server's user names other than "SYSDBA", "VEXADBA" and "NONAME": those the services
    // manager lists, then the users granted "SUPERVISOR" or "ESTIMATOR" in the database (the
    // services manager lists only its own entry to a user who is not a user administrator).
    // Throws AppError with the server's message.
    QStringList GetAuthorisedUsers();
    // The user name of each attachment to the database, but "SYSDBA" and "VEXADBA", in the
    // server's order: a user attached twice is there twice. Throws AppError with the server's
    // message lines.
    QStringList GetConnectedUsers();
    int GetUserCount();

    TConnection FConnection;
    TUser FUser;

private:
    QStringList RoleHolders();
    bool FAdministratorRefused = false;
};
