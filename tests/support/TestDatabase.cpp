/*
 * Builds the full schema once into a template file keyed by the schema and the program build, then
 * gives each TestDatabase its own copy in a temporary folder and opens the program's shared
 * connection on it. templatePath finds or builds the template, the constructor copies it, and
 * connect and disconnect add and remove the named QIBASE connection, which the destructor also
 * closes. A template is written under a per-process name and then renamed, so several test
 * programs can build it at once.
 */
#include "TestDatabase.h"

#include "AppError.h"
#include "Db.h"
#include "FbClient.h"
#include "SampleData.h"
#include "SchemaUpdater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

namespace {

QString programFolder()
{
    // QVX_PROG_DIR, when set, replaces the folder the schema updater reads from, and it also feeds
    // the template key.
    const QString dir = qEnvironmentVariable("QVX_PROG_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

QString cacheFolder()
{
    QString dir = qEnvironmentVariable("QVX_TESTDB_CACHE");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/dbcache");
    // The folder is created if missing and used only when it is writable.
    if (QDir().mkpath(dir) && QFileInfo(dir).isWritable())
        return dir;
    // No writable cache beside the tests: one per process.
    static QTemporaryDir fallback;
    return fallback.path();
}

// Templates of earlier builds, left alone for an hour in case a test of that build still runs.
void removeStaleTemplates(const QString &dir, const QString &keep)
{
    // Only templates older than an hour are removed, so another build's template that is 30
    // minutes old is kept.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("template-*.fdb")}, QDir::Files);
    for (const QFileInfo &f : files)
        if (f.fileName() != keep && f.lastModified() < hourAgo)
            QFile::remove(f.absoluteFilePath());
}

} // namespace

QString TestDatabase::templatePath(bool sample, QString *error)
{
    // The path is remembered per sample flag for the rest of the process and checked for
    // existence, so a deleted file gets rebuilt.
    static QHash<bool, QString> built;
    if (built.contains(sample) && QFileInfo::exists(built.value(sample)))
        return built.value(sample);

    // The key is a SHA-1 over the schema fingerprint, the program folder and, for the sample, the
    // sample data fingerprint; its first 16 hex digits name the file, so a change to any input
    // builds a new template.
    QCryptographicHash key(QCryptographicHash::Sha1);
    key.addData(SchemaUpdater::fingerprint());
    key.addData(programFolder().toUtf8());
    if (sample)
        key.addData(SampleData::fingerprint());
    const QString dir = cacheFolder();
    const QString name = QStringLiteral("template-%1%2.fdb")
                             .arg(QString::fromLatin1(key.result().toHex().left(16)), sample ? QStringLiteral("-sample") : QString());
    const QString path = QDir(dir).filePath(name);

    if (!QFileInfo::exists(path)) {
        // Built under a name of its own and renamed when complete, so no reader sees half a file.
        const QString building = path + QStringLiteral(".%1.building").arg(QCoreApplication::applicationPid());
        QFile::remove(building);
        try {
            SchemaUpdater updater({QString(), building, QStringLiteral("SYSDBA"), QString()});
            updater.setProgramFolder(programFolder());
            updater.run();
            if (sample)
                SampleData::add(updater.database());
            updater.close();
        } catch (const AppError &e) {
            QFile::remove(building);
            if (error)
                *error = QStringLiteral("Unable to build the test database template: %1").arg(e.message());
            return QString();
        }
        // The rename fails when the target already exists, so a program that loses the race drops
        // its own copy and uses the winner's.
        if (!QFile::rename(building, path))
            QFile::remove(building); // another test program finished first; use its file
        // Cleanup runs only after a build here, never when the template was already in place.
        removeStaleTemplates(dir, name);
    }
    // This covers a failed rename where no other program's file appeared either.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("The test database template %1 is missing.").arg(path);
        return QString();
    }
    built.insert(sample, path);
    return path;
}

TestDatabase::TestDatabase(bool sample)
{
    // As the program does: the engine shared with other processes on the same file.
    FbClient::shareEmbeddedEngine();
    // On any failure m_path stays empty, so isValid is false and m_error says why.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("Unable to create a temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    const QString source = templatePath(sample, &m_error);
    if (source.isEmpty())
        return;
    const QString path = m_dir.filePath(QStringLiteral("QX.FDB"));
    if (!QFile::copy(source, path)) {
        m_error = QStringLiteral("Unable to copy %1 to %2").arg(source, path);
        return;
    }
    // The copy is made readable and writable by its owner, so the engine can write to it whatever
    // permissions came from the template.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_path = path;
}

TestDatabase::~TestDatabase()
{
    disconnect();
}

bool TestDatabase::connect(const QString &user, const QString &role)
{
    if (!isValid())
        return false;
    const QString name = QLatin1String(Db::kConnectionName);
    // A connection already registered under this name is never replaced.
    if (QSqlDatabase::contains(name)) {
        m_error = QStringLiteral("The connection \"%1\" is already open.").arg(name);
        return false;
    }
    QString options = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
    // The role goes in front with a ';' separator, so role "SUPERVISOR" gives
    // "ISC_DPB_SQL_ROLE_NAME=SUPERVISOR;ISC_DPB_LC_CTYPE=UTF8".
    if (!role.isEmpty())
        options = QStringLiteral("ISC_DPB_SQL_ROLE_NAME=%1;").arg(role) + options;
    {
        // The handle lives in its own block, so it is destroyed before removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
        db.setDatabaseName(m_path);
        db.setUserName(user);
        db.setConnectOptions(options);
        if (db.open()) {
            m_connected = true;
            return true;
        }
        m_error = QStringLiteral("Unable to connect to %1 as %2: %3").arg(m_path, user, db.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
    return false;
}

void TestDatabase::disconnect()
{
    if (!m_connected)
        return;
    // The flag is cleared first, so a second call, including the destructor's, does nothing.
    m_connected = false;
    // Any transaction still open on the shared connection is rolled back before the connection
    // closes.
    Db::rollback();
    const QString name = QLatin1String(Db::kConnectionName);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
