#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The few Firebird client calls Qt SQL does not offer.
namespace FbClient {

// Lets several programs of this user open one embedded database file at once (the program and
// the schema updater it launches): points the client library at a configuration folder of our
// own with ServerMode = Classic. Must run before the first Firebird call of the process; does
// nothing when FIREBIRD is already set or the engine's folder cannot be found. Returns the
// folder in use.
QString shareEmbeddedEngine(const QString &firebirdDir = QString());

// "host:path" for a server, the path alone for the embedded engine.
QString databaseName(const QString &server, const QString &path);

// CREATE DATABASE with the program's page size and character set. Throws DbError with the
// server's message lines on failure.
void createDatabase(const QString &server, const QString &path, const QString &user, const QString &password,
                    int pageSize = 8192, const QString &charset = QStringLiteral("UTF8"));

// Attaches and detaches at once: true when the database answers under this user.
bool canAttach(const QString &server, const QString &path, const QString &user, const QString &password,
               QString *error = nullptr);

// The result columns of a prepared statement as the server describes them (QSqlResult::handle()
// of the QIBASE driver): each column's name as the driver's record gives it and whether its type
// is one the driver reads as a number. Nothing when the statement cannot be described.
struct ColumnDescription {
    QString name;
    bool numeric = false;
};
std::optional<QList<ColumnDescription>> describeColumns(unsigned statementHandle);

// The server's message lines for a status vector (isc_interprete), joined by "\r\n".
QString interpret(const long *statusVector);

} // namespace FbClient
