#pragma once

#include "AppError.h"
#include "SqlScript.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

// Where the schema goes. An empty server means the embedded engine and a local file.
struct SchemaTarget {
    QString server;
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// The database file is open in another program: the embedded engine lets one program at a
// time use a file.
class DatabaseBusy : public DbError
{
public:
    using DbError::DbError;
};

// Creates the shared database when it does not exist and brings it up to date, version by
// version. Each module of the schema has its own version table ("SQLVER", "SQLQVXVER",
// "SQLKWQVER", "SQLJXFVER") with one row per version applied; a version is one SQL script
// compiled into the program. A run on an up-to-date database changes nothing.
//
// Every table, view, procedure, sequence and exception a script creates is granted to the
// roles "SUPERVISOR" and "ESTIMATOR"; "SUPERVISOR" is granted to "NONAME", the fallback user.
class SchemaUpdater
{
public:
    // done of total steps, and what is being done.
    using Progress = std::function<void(int done, int total, const QString &text)>;

    struct Module {
        QString table;  // the version table
        int latest = 0; // the newest version this program knows
    };
    // The modules, in the order they are brought up to date.
    static QList<Module> modules();
    // Changes whenever a script or this program's way of applying them changes.
    static QByteArray fingerprint();

    explicit SchemaUpdater(SchemaTarget target);
    ~SchemaUpdater();
    SchemaUpdater(const SchemaUpdater &) = delete;
    SchemaUpdater &operator=(const SchemaUpdater &) = delete;

    // The folder the PDF extractor is installed in; default: this program's folder.
    void setProgramFolder(const QString &folder);
    void setProgress(Progress progress);
    // Stops a module at an older version (to build the databases of older installations).
    void setVersionLimit(const QString &table, int version);

    // Creates, connects and applies every missing version. Throws AppError (DbError for the
    // server's refusals, DatabaseBusy when another program has the file open) with a text for
    // the user; nothing of a failed version's rows is kept, and a version interrupted
    // half-way is completed by the next run.
    void run();

    // Makes the program's administration user "VEXADBA" ready for the logon on a server: a
    // server user with this password, and an administrator of this database alone (role
    // RDB$ADMIN here), which Firebird 3 asks before it shows anyone the other sessions' user
    // names. It is not made a user administrator of the server. Nothing happens for the
    // embedded engine or without a password. Needs the server administrator; call after run().
    // Returns true when something had to be changed.
    bool setUpAdministrationUser(const QString &password);

    bool created() const { return m_created; }
    // "SQLQVXVER 3: cutouts exports", ... in the order applied by the last run.
    QStringList applied() const { return m_applied; }
    // The highest version recorded in a version table (0 when none); valid after run().
    int version(const QString &table) const { return m_versions.value(table); }

    // The updater's own connection, open after run() until close().
    QSqlDatabase database() const;
    void close();

private:
    struct Script {
        QString table;
        int version = 0;
        QString description;
        QString resource;
    };
    static QList<Script> scripts();

    void openOrCreate();
    void bootstrap();
    void apply(const Script &script);
    void ddl(const QString &statement);
    bool exists(const QString &sql, const QStringList &values);
    // Whether an object is there already (member: the column or constraint of a table).
    bool alreadyMade(SqlScript::Creation::Kind kind, const QString &object, const QString &member = QString());
    // Grants a table, view, procedure, sequence or exception the script made to the roles.
    void grantMade(const SqlScript::Creation &made);
    void grantToRoles(const QString &kind, const QString &object);
    void report(const QString &text);

    SchemaTarget m_target;
    QString m_connection;
    QString m_programFolder;
    Progress m_progress;
    QMap<QString, int> m_limits;
    QMap<QString, int> m_versions;
    QMap<QString, QStringList> m_versionColumns;
    QStringList m_applied;
    bool m_created = false;
    int m_done = 0;
    int m_total = 0;
};
