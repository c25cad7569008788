#pragma once

#include "Initialise.h"

#include <functional>
#include <optional>

// What the logon window is given.
struct TLogonRequest {
    TConnection Connection;
    TUser User;         // the command-line user, the window's initial FUser
    QString ProgramIni; // iSettings.ini
    bool LoginVariant = false; // "Login..." rather than "Logon..."
};

// Shows the logon window modally: the chosen user when it closed with OK, nothing otherwise.
// The windows live in a library of their own; the program registers them at start-up.
using LogonWindowFn = std::function<std::optional<TUser>(const TLogonRequest &request)>;
void SetLogonWindow(LogonWindowFn window);
bool LogonWindowAvailable();

// The logon window variant named by the program's internal name ("i_..." gives "Login...").
bool UsesLoginVariant(const QString &internalName);
