/*
 * Brings a Firebird database up to the schema described by numbered SQL scripts that are bundled
 * as Qt resources, with one folder for each module version table. run() lists the scripts, opens
 * or creates the database, and lets bootstrap() make the roles and version tables and read each
 * table's highest VER_ID. It then hands every newer script, within any limit set by
 * setVersionLimit(), to apply() in order. apply() runs a script's structure statements one by one
 * and skips objects that already exist, then writes its data rows and its version row in one
 * transaction. Every updater uses its own named Qt SQL connection, which close() and the
 * destructor remove; m_versions, m_versionColumns and the progress counters are filled by
 * bootstrap() and advanced by apply().
 */
#include "SchemaUpdater.h"

#include "AppError.h"
#include "FbClient.h"
#include "SqlScript.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The version tables, in the order their modules are brought up to date.
const char *const kModuleTables[] = {"SQLVER", "SQLQVXVER", "SQLKWQVER", "SQLJXFVER"};
// Roles that bootstrap() creates and that receive privileges on each object a script makes; the
// first one is also granted to kFallbackUser.
const char *const kRoles[] = {"SUPERVISOR", "ESTIMATOR"};
const char *const kFallbackUser = "NONAME";

// Prefers the engine's own message and falls back to Qt's combined text when the driver supplies
// none.
QString serverText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

// Collapses whitespace and caps the result at 160 characters for error messages: a 200-character
// statement becomes its first 157 characters plus "...".
QString shortened(const QString &statement)
{
    QString s = statement.simplified();
    if (s.size() > 160)
        s = s.left(157) + QStringLiteral("...");
    return s;
}

} // namespace

// Files must match the pattern and count up from 1 with no gap or repeat; "01_a.sql" then
// "03_b.sql" throws at the second. The folder is sorted by name as text, so "10_x.sql" comes
// before "2_x.sql" and fails the check unless the numbers are zero-padded. A folder with no files
// adds no scripts.
QList<SchemaUpdater::Script> SchemaUpdater::scripts()
{
    // Scripts are named NN_words.sql in a folder per version table; NN is the version.
    static const QRegularExpression name(QStringLiteral("^(\\d+)_(.+)\\.sql$"));
    QList<Script> all;
    for (const char *table : kModuleTables) {
        const QString folder = QStringLiteral(":/schema/%1").arg(QLatin1String(table));
        const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
        int expected = 1;
        for (const QString &file : files) {
            const QRegularExpressionMatch m = name.match(file);
            // toInt() reads "01" as 1, so leading zeros are accepted.
            if (!m.hasMatch() || m.captured(1).toInt() != expected)
                throw AppError(QStringLiteral("Schema script %1/%2 is out of sequence.").arg(QLatin1String(table), file));
            Script s;
            s.table = QLatin1String(table);
            s.version = expected++;
            // "02_add_site_table.sql" gives the description "add site table".
            s.description = m.captured(2).replace(QLatin1Char('_'), QLatin1Char(' '));
            s.resource = folder + QLatin1Char('/') + file;
            all.append(s);
        }
    }
    return all;
}

// Gives, for each version table in kModuleTables order, the highest script version found for it.
QList<SchemaUpdater::Module> SchemaUpdater::modules()
{
    QList<Module> list;
    const QList<Script> all = scripts();
    for (const char *table : kModuleTables) {
        Module m;
        m.table = QLatin1String(table);
        for (const Script &s : all)
            if (s.table == m.table)
                m.latest = std::max(m.latest, s.version);
        list.append(m);
    }
    return list;
}

// Returns a hex SHA-1 of the build stamp together with the resource path and contents of every
// script that opens. Adding, editing or renaming a script changes the result.
QByteArray SchemaUpdater::fingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The build stamp of this file stands for the way the scripts are applied.
    hash.addData(QByteArrayLiteral(__DATE__ " " __TIME__));
    for (const Script &s : scripts()) {
        QFile f(s.resource);
        if (f.open(QIODevice::ReadOnly)) {
            hash.addData(s.resource.toUtf8());
            hash.addData(f.readAll());
        }
    }
    return hash.result().toHex();
}

// The connection name is built from this object's address in hex, so updaters alive at the same
// time never share a connection. The program folder stays empty until setProgramFolder() when no
// QCoreApplication exists.
SchemaUpdater::SchemaUpdater(SchemaTarget target)
    : m_target(std::move(target)),
      m_connection(QStringLiteral("qvxSchema%1").arg(quintptr(this), 0, 16))
{
    if (QCoreApplication::instance())
        m_programFolder = QCoreApplication::applicationDirPath();
}

SchemaUpdater::~SchemaUpdater()
{
    close();
}

void SchemaUpdater::setProgramFolder(const QString &folder)
{
    m_programFolder = folder;
}

void SchemaUpdater::setProgress(Progress progress)
{
    m_progress = std::move(progress);
}

void SchemaUpdater::setVersionLimit(const QString &table, int version)
{
    // Upper-cased so that run() finds it under the kModuleTables spelling; a limit at or below the
    // current version applies nothing for that table.
    m_limits.insert(table.toUpper(), version);
}

QSqlDatabase SchemaUpdater::database() const
{
    // false: returns the registered connection without trying to open it.
    return QSqlDatabase::database(m_connection, false);
}

void SchemaUpdater::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // The handle lives in an inner scope so that it is destroyed before removeDatabase(),
        // which expects no copies of the connection to remain in use.
        QSqlDatabase db = database();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

void SchemaUpdater::report(const QString &text)
{
    if (m_progress)
        m_progress(m_done, m_total, text);
}

// Resets the results of any earlier run, so one updater can run more than once. m_total starts at
// 1 for the step that opens and prepares the database.
void SchemaUpdater::run()
{
    m_applied.clear();
    m_versions.clear();
    m_created = false;
    m_done = 0;
    m_total = 1;

    const QList<Script> all = scripts();
    openOrCreate();
    bootstrap();

    QList<Script> pending;
    for (const Script &s : all) {
        // Without a limit the script's own version is used, so the limit test always passes.
        // Example: current version 3, limit 5 and scripts 1 to 7 make 4 and 5 pending.
        const int limit = m_limits.value(s.table, s.version);
        if (s.version > m_versions.value(s.table) && s.version <= limit)
            pending.append(s);
    }
    m_done = 1;
    // Scripts stay in kModuleTables order and then version order, so every SQLVER script runs
    // before any SQLQVXVER script.
    m_total = 1 + int(pending.size());
    for (const Script &s : pending) {
        report(QStringLiteral("Applying %1 version %2: %3").arg(s.table).arg(s.version).arg(s.description));
        apply(s);
        ++m_done;
    }
    if (pending.isEmpty())
        report(QStringLiteral("The database is up to date."));
    else
        report(QStringLiteral("The database is up to date: %1 version(s) applied.").arg(pending.size()));
}

// Only a local engine lets the file be checked on disk. A remote server is probed by attaching,
// and only a "No such file or directory" reply counts as a missing database. Any other reply stops
// the update.
void SchemaUpdater::openOrCreate()
{
    const QString path = m_target.database.trimmed();
    const QString server = m_target.server.trimmed();
    if (path.isEmpty())
        throw AppError(QStringLiteral("No database path was given."));
    const QString name = FbClient::databaseName(server, path);

    // The file can be looked at here when the engine runs on this machine.
    const bool local = server.isEmpty() || server.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    bool missing = false;
    if (local) {
        const QFileInfo fi(path);
        if (fi.exists() && !fi.isFile())
            throw AppError(QStringLiteral("Unable to open the database %1:\nit is not a database file.").arg(path));
        missing = !fi.exists();
        if (missing && !fi.absoluteDir().exists())
            throw AppError(QStringLiteral("Unable to create the database %1:\nthe folder %2 does not exist.")
                               .arg(path, QDir::toNativeSeparators(fi.absolutePath())));
    } else {
        QString error;
        if (!FbClient::canAttach(server, path, m_target.user, m_target.password, &error)) {
            if (!error.contains(QLatin1String("No such file or directory"), Qt::CaseInsensitive))
                throw DbError(QStringLiteral("Unable to open the database %1:\n%2").arg(name, error));
            missing = true;
        }
    }

    if (missing) {
        report(QStringLiteral("Creating the database %1").arg(name));
        try {
            // New databases get 8192-byte pages and UTF8 as their default character set.
            FbClient::createDatabase(server, path, m_target.user, m_target.password, 8192, QStringLiteral("UTF8"));
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("Unable to create the database %1:\n%2").arg(name, e.message()));
        }
        m_created = true;
    }

    report(QStringLiteral("Opening the database %1").arg(name));
    // Drops any earlier connection of this updater, because the new one is added under the same
    // name.
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
    // addDatabase() returns an invalid handle when the QIBASE plugin cannot be loaded; the handle
    // is cleared before removeDatabase().
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw AppError(QStringLiteral("The Firebird driver of Qt SQL (QIBASE) is not installed."));
    }
    db.setHostName(server);
    db.setDatabaseName(path);
    db.setUserName(m_target.user);
    db.setPassword(m_target.password);
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        const QString text = serverText(db.lastError());
        // The handle is released first so that close() can remove the failed connection and leave
        // no half-open one behind.
        db = QSqlDatabase();
        close();
        // This engine message gets its own exception type, so callers can tell the user to close
        // the other program instead of reporting a plain failure.
        if (text.contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive))
            throw DatabaseBusy(QStringLiteral("Unable to open the database %1:\nit is open in another program (Quorvex?). "
                                              "Close that program and run the update again.\n%2")
                                   .arg(name, text));
        throw DbError(QStringLiteral("Unable to open the database %1:\n%2").arg(name, text));
    }
}

// Binds the values in order to the ? placeholders and returns true when at least one row comes
// back. A prepare or execute failure throws DbError with the server's text.
bool SchemaUpdater::exists(const QString &sql, const QStringList &values)
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(serverText(q.lastError()));
    for (const QString &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(serverText(q.lastError()));
    return q.next();
}

// Looks the name up in the matching system table. For columns and constraints, member is searched
// within the table named by object. Kinds outside the switch count as not made.
bool SchemaUpdater::alreadyMade(SqlScript::Creation::Kind kind, const QString &object, const QString &member)
{
    using K = SqlScript::Creation::Kind;
    const QStringList name = {object};
    switch (kind) {
    case K::Table:
    case K::View:
        return exists(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), name);
    case K::Sequence:
        return exists(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"), name);
    case K::Exception:
        return exists(QStringLiteral("SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = ?"), name);
    case K::Role:
        return exists(QStringLiteral("SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"), name);
    case K::Index:
        return exists(QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"), name);
    case K::Procedure:
        return exists(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?"), name);
    case K::Trigger:
        return exists(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?"), name);
    case K::Column:
        return exists(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                     "AND RDB$FIELD_NAME = ?"),
                      {object, member});
    case K::Constraint:
        return exists(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = ? "
                                     "AND RDB$CONSTRAINT_NAME = ?"),
                      {object, member});
    }
    return false;
}

// Only tables, views, procedures, sequences and exceptions receive grants; the other kinds get
// none.
void SchemaUpdater::grantMade(const SqlScript::Creation &made)
{
    using K = SqlScript::Creation::Kind;
    switch (made.kind) {
    case K::Table:
    case K::View:
        grantToRoles(QStringLiteral("TABLE"), made.object);
        break;
    case K::Procedure:
        grantToRoles(QStringLiteral("PROCEDURE"), made.object);
        break;
    case K::Sequence:
        grantToRoles(QStringLiteral("SEQUENCE"), made.object);
        break;
    case K::Exception:
        grantToRoles(QStringLiteral("EXCEPTION"), made.object);
        break;
    default:
        break;
    }
}

// Failures carry the driver's native error code and a shortened copy of the statement.
void SchemaUpdater::ddl(const QString &statement)
{
    // exec() with the text runs it as it is: no placeholder rewriting inside procedure
    // bodies, and outside a transaction the driver commits it at once, as DDL needs.
    QSqlQuery q(database());
    if (!q.exec(statement))
        throw DbError(QStringLiteral("%1\nStatement: %2").arg(serverText(q.lastError()), shortened(statement)),
                      q.lastError().nativeErrorCode().toInt());
}

// Example: kind TABLE and object SITE give "GRANT ALL ON TABLE SITE TO ROLE SUPERVISOR, ROLE
// ESTIMATOR".
void SchemaUpdater::grantToRoles(const QString &kind, const QString &object)
{
    QStringList grantees;
    for (const char *role : kRoles)
        grantees.append(QStringLiteral("ROLE %1").arg(QLatin1String(role)));
    QString privilege = QStringLiteral("USAGE"); // sequences and exceptions
    if (kind == QLatin1String("TABLE"))
        privilege = QStringLiteral("ALL");
    else if (kind == QLatin1String("PROCEDURE"))
        privilege = QStringLiteral("EXECUTE");
    ddl(QStringLiteral("GRANT %1 ON %2 %3 TO %4").arg(privilege, kind, object, grantees.join(QStringLiteral(", "))));
}

// Does something only for a server connection and a non-empty password. The user is created or its
// password reset only when attaching with that password fails; RDB$ADMIN is granted only when it
// is missing. Returns true when either change was made.
bool SchemaUpdater::setUpAdministrationUser(const QString &password)
{
    if (m_target.server.isEmpty() || password.isEmpty())
        return false;
    const QString user = QStringLiteral("VEXADBA");
    bool changed = false;
    if (!FbClient::canAttach(m_target.server, m_target.database, user, password)) {
        // User statements take no parameters: the password goes in as a quoted literal.
        QString literal = password;
        // Doubles single quotes so that the password stays inside the literal: a'b becomes 'a''b'.
        literal.replace(QLatin1Char('\''), QLatin1String("''"));
        QSqlQuery q(database());
        // Not through ddl(): its failure text quotes the statement, which holds the password.
        if (!q.exec(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user, literal)))
            throw DbError(QStringLiteral("The administration user %1 could not be set up:\n%2")
                              .arg(user, serverText(q.lastError())),
                          q.lastError().nativeErrorCode().toInt());
        changed = true;
    }
    // Privilege 'M' with RDB$ADMIN as the relation name records membership of that role.
    if (!exists(QStringLiteral("SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? AND RDB$RELATION_NAME = ? "
                               "AND RDB$PRIVILEGE = 'M'"),
                {user, QStringLiteral("RDB$ADMIN")})) {
        ddl(QStringLiteral("GRANT RDB$ADMIN TO %1").arg(user));
        changed = true;
    }
    return changed;
}

// Needs the connection made by openOrCreate(). Creates any missing roles and version tables, then
// records each table's columns and current version for run() and apply().
void SchemaUpdater::bootstrap()
{
    for (const char *role : kRoles) {
        if (!alreadyMade(SqlScript::Creation::Kind::Role, QLatin1String(role)))
            ddl(QStringLiteral("CREATE ROLE %1").arg(QLatin1String(role)));
    }
    // The embedded engine applies a role only when it is granted to the user; the fallback
    // user connects as supervisor.
    if (!exists(QStringLiteral("SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = ? AND RDB$RELATION_NAME = ? "
                               "AND RDB$PRIVILEGE = 'M'"),
                {QLatin1String(kFallbackUser), QLatin1String(kRoles[0])}))
        ddl(QStringLiteral("GRANT %1 TO %2").arg(QLatin1String(kRoles[0]), QLatin1String(kFallbackUser)));

    for (const char *t : kModuleTables) {
        const QString table = QLatin1String(t);
        if (!alreadyMade(SqlScript::Creation::Kind::Table, table)) {
            ddl(QStringLiteral("CREATE TABLE %1 (VER_ID INTEGER NOT NULL, DESCRIPTION VARCHAR(100), "
                               "APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP, CONSTRAINT PK_%1 PRIMARY KEY (VER_ID))")
                    .arg(table));
            grantToRoles(QStringLiteral("TABLE"), table);
        }
        // Another updater may have made the table with columns of its own: write only ours.
        QStringList columns;
        {
            QSqlQuery q(database());
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ?"));
            q.addBindValue(table);
            if (!q.exec())
                throw DbError(serverText(q.lastError()));
            while (q.next())
                columns.append(q.value(0).toString());
        }
        if (!columns.contains(QLatin1String("VER_ID")))
            throw AppError(QStringLiteral("The version table %1 has no column VER_ID.").arg(table));
        // apply() writes only the columns stored here when it adds a version row.
        m_versionColumns.insert(table, columns);

        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT MAX(VER_ID) FROM %1").arg(table)) || !q.next())
            throw DbError(serverText(q.lastError()));
        // MAX over an empty table is NULL, which toInt() turns into 0, so a new version table
        // leaves every script pending.
        m_versions.insert(table, q.value(0).toInt());
    }
}

// Any statement that fails is reported with the script's table, version and description.
void SchemaUpdater::apply(const Script &script)
{
    QFile file(script.resource);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Schema script %1 is missing.").arg(script.resource));
    // Statements are handled in file order; data statements are held back in rows.
    const QStringList statements = SqlScript::split(QString::fromUtf8(file.readAll()));
    const QString where = QStringLiteral("%1 version %2 (%3)").arg(script.table).arg(script.version).arg(script.description);

    QStringList rows;
    try {
        for (const QString &statement : statements) {
            if (SqlScript::isDataStatement(statement)) {
                rows.append(statement);
                continue;
            }
            // Rows go in at the end in one transaction, so structure must come first.
            if (!rows.isEmpty())
                throw AppError(QStringLiteral("Schema script error: structure after rows: %1").arg(shortened(statement)));

            // An object an interrupted run already made is left as it is.
            const auto made = SqlScript::creationOf(statement);
            // Objects marked replaceable always run. Other creations run only when alreadyMade()
            // finds nothing, and statements that create nothing always run.
            if (!made || made->replaceable || !alreadyMade(made->kind, made->object, made->member))
                ddl(statement);
            // Grants are issued even for skipped objects, so an object made by a run that stopped
            // before its grant still gets it.
            if (made)
                grantMade(*made);
        }
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("%1 failed:\n%2").arg(where, e.message()), e.sqlCode(), e.iscCode());
    } catch (const AppError &e) {
        throw AppError(QStringLiteral("%1 failed:\n%2").arg(where, e.message()));
    }

    // The rows and the version row: all or nothing.
    const QVariantMap parameters = {
        {QStringLiteral("PDF_IMG_EXTRACTOR"),
         m_programFolder.isEmpty() ? QString() : QDir(m_programFolder).filePath(QStringLiteral("PDFExtractor"))},
    };
    QSqlDatabase db = database();
    if (!db.transaction())
        throw DbError(QStringLiteral("%1 failed:\n%2").arg(where, serverText(db.lastError())));
    try {
        for (const QString &statement : rows) {
            QSqlQuery q(db);
            if (!q.prepare(statement))
                throw DbError(QStringLiteral("%1\nStatement: %2").arg(serverText(q.lastError()), shortened(statement)));
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
                const QString placeholder = QLatin1Char(':') + it.key();
                // A parameter is bound only in statements that name its placeholder.
                if (statement.contains(placeholder))
                    q.bindValue(placeholder, it.value());
            }
            if (!q.exec())
                throw DbError(QStringLiteral("%1\nStatement: %2").arg(serverText(q.lastError()), shortened(statement)));
        }
        const QStringList columns = m_versionColumns.value(script.table);
        QStringList names = {QStringLiteral("VER_ID")};
        QStringList values = {QStringLiteral("?")};
        // The version row fills DESCRIPTION and APPLIED only where the table has them. APPLIED
        // takes CURRENT_TIMESTAMP inside the SQL, so only VER_ID and DESCRIPTION are bound.
        if (columns.contains(QLatin1String("DESCRIPTION"))) {
            names.append(QStringLiteral("DESCRIPTION"));
            values.append(QStringLiteral("?"));
        }
        if (columns.contains(QLatin1String("APPLIED"))) {
            names.append(QStringLiteral("APPLIED"));
            values.append(QStringLiteral("CURRENT_TIMESTAMP"));
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(script.table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        q.addBindValue(script.version);
        if (names.contains(QLatin1String("DESCRIPTION")))
            q.addBindValue(script.description.left(100));
        if (!q.exec())
            throw DbError(serverText(q.lastError()));
        // Releases the statement before the commit.
        q.finish();
        if (!db.commit())
            throw DbError(serverText(db.lastError()));
    } catch (const DbError &e) {
        // Undoes the rows and the version row together, so a rerun applies the script again. Its
        // structure is already committed and is skipped on that rerun.
        db.rollback();
        throw DbError(QStringLiteral("%1 failed:\n%2").arg(where, e.message()), e.sqlCode(), e.iscCode());
    }

    // The in-memory version moves forward only after the commit succeeds.
    m_versions.insert(script.table, script.version);
    m_applied.append(QStringLiteral("%1 %2: %3").arg(script.table).arg(script.version).arg(script.description));
}
