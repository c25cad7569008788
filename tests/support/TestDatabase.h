#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh embedded database with the whole schema (and, when asked, the sample catalogue and
// project) in a temporary folder of its own, removed with the object.
//
// To keep tests fast the schema is built once per build (keyed by the schema scripts and the
// updater's build) into a template under the test programs' folder, and each TestDatabase
// copies that file; parallel test programs that build the same template at once each finish
// their own copy and keep whichever lands first. QVX_TESTDB_CACHE names another folder for
// the templates.
//
//     TestDatabase db;
//     QVERIFY2(db.isValid(), qPrintable(db.errorString()));
//     QVERIFY2(db.connect(), qPrintable(db.errorString()));   // the shared "dbData"
//     ... Db::exec(...) ...
//     db.disconnect();                                         // also done by the destructor
class TestDatabase
{
public:
    explicit TestDatabase(bool sample = false);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString errorString() const { return m_error; }
    // The database file.
    QString path() const { return m_path; }

    // Opens the program's shared connection "dbData" (QIBASE, UTF8) on this database as
    // `user` with SQL role `role`. The embedded engine takes any password and applies a role
    // only when it has been granted to the user ("SUPERVISOR" is granted to "NONAME").
    bool connect(const QString &user = QStringLiteral("SYSDBA"), const QString &role = QString());
    // Closes and removes "dbData". Queries on it must be gone by then.
    void disconnect();

    // The template file every copy is made from (built when missing); empty on failure.
    static QString templatePath(bool sample, QString *error = nullptr);

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
    bool m_connected = false;
};
