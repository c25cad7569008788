#pragma once

#include "Initialise.h"

#include <QStringList>

// How the services manager answered.
enum class ServiceAnswer {
    Listed,           // the list came back
    NoServiceManager, // the server has none (or there is no server: the embedded engine)
    Refused,          // the user and password were refused
    Failed            // anything else: unreachable server, network, ...
};

// The user names of the server's security database that the services manager shows to `user`
// (a user who is not a user administrator sees only its own entry). Sets *answer; throws
// AppError with the server's message unless the list came back.
QStringList FbServerUsers(const TConnection &connection, const QString &user, const QString &password,
                          ServiceAnswer *answer = nullptr);
