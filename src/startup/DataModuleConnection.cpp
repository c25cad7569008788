/*
 * Owns the program's single named Firebird connection and the logon that opens it.
 * DataModuleCreate loads folders and connection details, runs the logon, and connects only when
 * the returned user qualifies. A failed connect asks the whole program to end through AppState.
 * The global pointer names the live instance. The destructor rolls back and removes the
 * connection. CommitCache and ApplyUpdates write a dataset's cached changes inside a transaction
 * and then commit or roll back.
 */
#include "DataModuleConnection.h"

#include "AppState.h"
#include "Dataset.h"
#include "FbClient.h"
#include "Db.h"
#include "Prompts.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlError>

// Points to the most recently constructed instance. A destructor clears it only if it still points
// to that object.
TDataModuleConnection *DataModuleConnection = nullptr;

// Passing create as false builds the object without logging on, leaving the call to
// DataModuleCreate to the caller.
TDataModuleConnection::TDataModuleConnection(bool create, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModuleConnection"));
    DataModuleConnection = this;
    if (create)
        DataModuleCreate();
}

TDataModuleConnection::~TDataModuleConnection()
{
    DataModuleDestroy();
    if (DataModuleConnection == this)
        DataModuleConnection = nullptr;
}

void TDataModuleConnection::DataModuleCreate()
{
    DataModuleCreate(GetUser());
}

// The order matters: connection details come from the settings file, then the embedded engine is
// shared, then the logon runs. A logon that throws is shown and leaves an empty user, so no
// connect is attempted.
void TDataModuleConnection::DataModuleCreate(const TUser &commandLineUser)
{
    FFolders = GetFolders();
    FConnection = GetConnectionDetails(FFolders.ProgramIni, FFolders.DataDir);
    // The schema updater this program may launch opens the same embedded file.
    FbClient::shareEmbeddedEngine(FConnection.Firebird);
    FUser = commandLineUser;
    FConnectionStr = GetConnectionString(FUser, FConnection);
    try {
        FUser = Logon(FConnection.Database, FConnection, FUser, FFolders.ProgramIni, FFolders.VexaIni);
    } catch (const std::exception &e) {
        prompts().error(QString::fromUtf8(e.what()));
        FUser = TUser();
    }

    // A connect is tried with both a username and a password, with any role, or with the username
    // VEXADBA. A user "bob" with no password and no role gets the UserName message instead.
    const bool attempt = (!FUser.Username.isEmpty() && !FUser.Password.isEmpty()) || !FUser.Role.isEmpty() ||
                         FUser.Username == QLatin1String("VEXADBA");
    if (attempt) {
        FConnectionStr = GetConnectionString(FUser, FConnection);
        // An already open connection is kept as is.
        if (!connected()) {
            try {
                Connect(FUser, FConnection);
                FUser.Role = SessionRole();
            } catch (const AppError &e) {
                prompts().error(e.message() + QStringLiteral(" Unable to connect to database."));
                // This failure ends the program, and the main window then skips its set-up.
                AppState::terminate();
            }
        }
    } else if (!AppState::terminated()) {
        prompts().information(QStringLiteral("You need a UserName to continue! Please ask your administrator to "
                                             "setup a Username, Password and Role."));
    }
}

void TDataModuleConnection::Connect(const TUser &user, const TConnection &connection)
{
    const QString name = QLatin1String(Db::kConnectionName);
    // The existing named connection is fetched without opening it; otherwise a new QIBASE
    // connection is registered under that name.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    if (!db.isValid())
        throw DbError(QStringLiteral("The Firebird driver for Qt (QIBASE) is not installed."));
    // The connection is closed first because the new host, user and options take effect only on
    // the next open.
    if (db.isOpen())
        db.close();
    // The embedded engine opens a local file in-process; "localhost" names a server on this machine.
    db.setHostName(connection.ServerAddress);
    db.setDatabaseName(connection.Database);
    db.setUserName(user.Username);
    db.setPassword(user.Password);
    // An empty character set becomes UTF8, and any casing of "utf8" is written as "UTF8".
    QString charset = connection.CharacterSet.isEmpty() ? QStringLiteral("UTF8") : connection.CharacterSet;
    if (charset.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
        charset = QStringLiteral("UTF8");
    QString options = QStringLiteral("ISC_DPB_LC_CTYPE=") + charset;
    // Option values cannot carry the separator; a role with one could not exist anyway.
    if (!user.Role.isEmpty() && !user.Role.contains(QLatin1Char(';')))
        options += QStringLiteral(";ISC_DPB_SQL_ROLE_NAME=") + user.Role;
    db.setConnectOptions(options);
    // The error text prefers the server's own message and falls back to Qt's general text when the
    // server gives none.
    if (!db.open()) {
        const QSqlError err = db.lastError();
        QString text = err.databaseText().trimmed();
        if (text.isEmpty())
            text = err.text().trimmed();
        throw DbError(text);
    }
}

// Returns empty both when the query fails and when the server reports the role NONE.
QString TDataModuleConnection::SessionRole()
{
    QString role;
    try {
        role = Db::scalar(QStringLiteral("Select Current_Role From RDB$DATABASE")).toString().trimmed();
    } catch (const AppError &) {
        return QString();
    }
    return role == QLatin1String("NONE") ? QString() : role;
}

bool TDataModuleConnection::connected() const
{
    const QString name = QLatin1String(Db::kConnectionName);
    return QSqlDatabase::contains(name) && QSqlDatabase::database(name, false).isOpen();
}

// The inner block lets the QSqlDatabase handle go out of scope before removeDatabase; a live
// handle would make Qt report the connection as still in use.
void TDataModuleConnection::DataModuleDestroy()
{
    const QString name = QLatin1String(Db::kConnectionName);
    if (!QSqlDatabase::contains(name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) {
            // Open work is rolled back before closing, so nothing uncommitted is written at
            // shutdown.
            Db::rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

void TDataModuleConnection::ErrorMsg(const QString &text)
{
    prompts().information(text);
}

// Pending edits are posted first, so that they join the cached changes. A nonzero count in FErrors
// rolls back. Answering Yes then drops the cached changes; No keeps them for another try. Refresh
// runs in every case, once any exception is past.
void TDataModuleConnection::CommitCache(Dataset &query, bool refresh)
{
    if (query.state() == Dataset::State::Edit || query.state() == Dataset::State::Insert)
        query.post();
    if (query.hasCachedChanges()) {
        // The rows are written inside the transaction so that a refusal leaves nothing behind.
        if (!Db::inTransaction())
            Db::startTransaction();
        try {
            FErrors = query.applyUpdates(-1);
        } catch (...) {
            Db::rollback();
            throw;
        }
        if (FErrors == 0) {
            Db::commit();
            query.commitUpdates();
        } else {
            Db::rollback();
            if (prompts().confirm(QStringLiteral("Unable to Post ") + query.name() +
                                      QStringLiteral(" Updates. Cancel Entry?"),
                                  Prompts::Buttons::YesNo, Prompts::Kind::Error) == Prompts::Answer::Yes)
                query.cancelUpdates();
        }
    }
    if (refresh)
        query.refresh();
}

// Works like CommitCache without posting edits, asking the user or refreshing. A nonzero count
// rolls back silently, and the cached changes stay.
void TDataModuleConnection::ApplyUpdates(Dataset &query)
{
    if (!query.hasCachedChanges())
        return;
    if (!Db::inTransaction())
        Db::startTransaction();
    try {
        if (query.applyUpdates(-1) == 0) {
            Db::commit();
            query.commitUpdates();
        } else {
            Db::rollback();
        }
    } catch (...) {
        Db::rollback();
        throw;
    }
}
