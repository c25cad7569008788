#pragma once

#include "Initialise.h"

#include <QStringList>

// The server's user list through the Firebird services manager.
// Returns the user names of the server's security database; sets *noServiceManager when the
// server has no services manager (or there is no server: the embedded engine).
// Throws AppError with the server's message on any other failure.
QStringList FbServerUsers(const TConnection &connection, bool *noServiceManager = nullptr);

// Number of users on the server; -1 without a services manager; 0 when the list cannot be read.
int GetFbUserCount(const TConnection &connection);
