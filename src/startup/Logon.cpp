/*
 * Picks the user the program connects as, from a user count read through TdmUser and from the
 * command-line user. When the count is positive but no name was given, it falls back to the logon
 * window that the program registers through SetLogonWindow. Logon throws AppError when it needs
 * that window and none is registered.
 */
#include "Logon.h"

#include "AppError.h"
#include "DataModuleUser.h"
#include "Secrets.h"
#include "VersionInfo.h"

// A function-local static, so the registered window exists whenever SetLogonWindow or Logon first
// reach it, whatever order static objects are built in.
static LogonWindowFn &logonWindow()
{
    static LogonWindowFn window;
    return window;
}

void SetLogonWindow(LogonWindowFn window)
{
    logonWindow() = std::move(window);
}

bool LogonWindowAvailable()
{
    return bool(logonWindow());
}

bool UsesLoginVariant(const QString &internalName)
{
    return internalName.startsWith(QLatin1String("i_"));
}

// Outcomes, traced: a count of 1 or more with a non-empty name returns that user with no window,
// and with an empty name opens the window. A count of 0 gives NONAME as SUPERVISOR when no name or
// NONAME was given, the command-line user when the administrator was refused, and an empty user
// otherwise.
TUser Logon(const QString &, const TConnection &connection, const TUser &commandLineUser, const QString &programIni,
            const QString &)
{
    int count = 0;
    bool administratorRefused = false;
    {
        TdmUser dmUser(connection, commandLineUser);
        count = dmUser.GetFbUserCount();
        administratorRefused = dmUser.AdministratorRefused();
    }
    TUser result;
    if (count >= 1) {
        result = commandLineUser;
    } else if (commandLineUser.Username.isEmpty() || commandLineUser.Username == QLatin1String("NONAME")) {
        result.Username = QStringLiteral("NONAME");
        result.Password = Secrets::nonamePassword();
        result.Role = QStringLiteral("SUPERVISOR");
    } else if (administratorRefused) {
        // A seat that does not hold the administration user's password logs on with its own
        // name, password and role alone: the server judges them when the program connects.
        result = commandLineUser;
    }
    if (count <= 0 || !commandLineUser.Username.isEmpty())
        return result;

    if (!logonWindow())
        throw AppError(QStringLiteral("The logon window is not available."));
    TLogonRequest request;
    request.Connection = connection;
    request.User = commandLineUser;
    request.ProgramIni = programIni;
    request.LoginVariant = UsesLoginVariant(VersionInfo::internalName());
    if (const std::optional<TUser> chosen = logonWindow()(request))
        return *chosen;
    return TUser();
}
