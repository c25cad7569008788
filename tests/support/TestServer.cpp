/*
 * Reaches the Firebird server named by QVX_TEST_SERVER. createDatabase puts a copy of the embedded
 * tests' schema template into the server's data folder, and connect and disconnect add and remove
 * a QIBASE connection to it, the shared one unless another name is given.
 */
#include "TestServer.h"

#include "Db.h"
#include "Secrets.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace TestServer
{

namespace
{
QString connectionName(const QString &name)
{
    // An empty name means the program's shared connection.
    return name.isEmpty() ? QString::fromLatin1(Db::kConnectionName) : name;
}
} // namespace

bool available()
{
    // Both variables must be non-empty; a server without a data folder counts as unavailable.
    return !qEnvironmentVariableIsEmpty("QVX_TEST_SERVER") && !qEnvironmentVariableIsEmpty("QVX_TEST_DATA");
}

QString server()
{
    return qEnvironmentVariable("QVX_TEST_SERVER");
}

QString createDatabase(const QString &stem, QString *error)
{
    // The file name is the stem plus the first 12 characters of a fresh UUID, so stem "kill" gives
    // "kill-", those characters and ".fdb", and runs do not reuse a file.
    const QString file =
        QDir(qEnvironmentVariable("QVX_TEST_DATA"))
            .filePath(QStringLiteral("%1-%2.fdb").arg(stem, QUuid::createUuid().toString(QUuid::Id128).left(12)));
    // A copy of the schema template the embedded tests use: building the schema over the wire
    // takes several seconds, the copy a moment.
    QString why;
    const QString source = TestDatabase::templatePath(false, &why);
    // The copy goes through the file system into QVX_TEST_DATA, so that folder must be reachable
    // from this process as well as from the server.
    if (source.isEmpty() || !QFile::copy(source, file)) {
        if (error)
            *error = source.isEmpty() ? why : QStringLiteral("Unable to copy %1 to %2").arg(source, file);
        return QString();
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}

bool connect(const QString &database, QString *error, const QString &name)
{
    const QString connection = connectionName(name);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connection);
        // With a host name set, the database is opened through the server rather than embedded.
        db.setHostName(server());
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setPassword(Secrets::sysdbaPassword());
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (db.open())
            return true;
        if (error)
            *error = QStringLiteral("Unable to connect to %1:%2: %3").arg(server(), database, db.lastError().text());
    }
    QSqlDatabase::removeDatabase(connection);
    return false;
}

void disconnect(const QString &name)
{
    const QString connection = connectionName(name);
    // Nothing is done when the connection is missing, so repeated calls are harmless.
    if (!QSqlDatabase::contains(connection))
        return;
    // Only the shared connection gets the rollback, because that is the one Db works on.
    if (connection == QLatin1String(Db::kConnectionName))
        Db::rollback();
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace TestServer
