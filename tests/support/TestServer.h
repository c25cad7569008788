#pragma once

#include <QString>

// The private Firebird server of the server tests: QVX_TEST_SERVER names it ("host/port"),
// QVX_TEST_DATA is a folder the server writes its databases to and QVX_SYSDBA_PASSWORD the
// administrator's password (scripts/fbserver start writes them). Tests and the child
// processes they start reach the same database through it.
//
//     if (!TestServer::available())
//         QSKIP("No test server");
//     const QString file = TestServer::createDatabase(QStringLiteral("kill"), &error);
//     QVERIFY2(TestServer::connect(file, &error), qPrintable(error));   // the shared "dbData"
namespace TestServer
{

bool available();
QString server();

// A fresh database with the whole schema on the server, under a name of its own made from
// `stem`. Returns its path on the server, or an empty string (and the reason in `error`).
QString createDatabase(const QString &stem, QString *error = nullptr);

// Opens the connection `name` (the program's shared "dbData" by default) on a database of the
// server as SYSDBA, UTF-8.
bool connect(const QString &database, QString *error = nullptr, const QString &name = QString());
// Closes and removes the connection. Queries on it must be gone by then.
void disconnect(const QString &name = QString());

} // namespace TestServer
