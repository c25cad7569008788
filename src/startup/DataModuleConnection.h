#pragma once

#include "Initialise.h"

#include <QObject>
#include <QString>

class Dataset;

// Owns the one database connection "dbData" for the whole run and the two routines through
// which every cached dataset change is written.
class TDataModuleConnection : public QObject
{
    Q_OBJECT
public:
    // Runs the start-up connection sequence (DataModuleCreate) unless told not to.
    explicit TDataModuleConnection(bool create = true, QObject *parent = nullptr);
    ~TDataModuleConnection() override;

    void DataModuleCreate();
    // The same with the command-line user given.
    void DataModuleCreate(const TUser &commandLineUser);
    void DataModuleDestroy();

    // Opens dbData for the user and connection given; throws DbError with the client's message.
    void Connect(const TUser &user, const TConnection &connection);
    bool connected() const;
    // The SQL role the server granted the open session; empty for none. A role the user does
    // not hold is ignored by the server, so FUser.Role is set from this after connecting and
    // supervisor-only commands never trust the role that was merely asked for.
    static QString SessionRole();

    void ErrorMsg(const QString &text);
    // Posts a pending edit and writes what is left in the cache; on failure asks whether to
    // drop the entry. Failures other than refused rows are passed on.
    void CommitCache(Dataset &query, bool refresh);
    // Writes the cached changes of a posted dataset and commits; a refused write rolls back
    // silently and leaves the changes in the cache.
    void ApplyUpdates(Dataset &query);

    TFolders FFolders;
    TConnection FConnection;
    TUser FUser;
    QString FConnectionStr;
    int FErrors = 0;
};

// The one instance, reachable from every part of the program.
extern TDataModuleConnection *DataModuleConnection;
