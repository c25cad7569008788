/*
 * Direct Firebird client calls made outside Qt SQL. shareEmbeddedEngine prepares a per-user
 * configuration folder and points FIREBIRD at it, so it has to run before any other client call.
 * createDatabase and canAttach each attach, act and detach on handles of their own, and report the
 * server's messages through interpret. describeColumns parses the description of a statement
 * handle taken from the QIBASE driver.
 */
#include "FbClient.h"

#include "AppError.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstring>
#include <vector>

namespace FbClient {

QString shareEmbeddedEngine(const QString &firebirdDir)
{
    // An existing FIREBIRD setting wins: it is returned untouched and nothing is written.
    const QString existing = qEnvironmentVariable("FIREBIRD");
    if (!existing.isEmpty())
        return existing;
    QStringList candidates;
    if (!firebirdDir.isEmpty())
        candidates << firebirdDir;
    // The given folder is tried first, then fixed install locations. The first one that holds the
    // engine plugin is used.
    candidates << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0") << QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0")
               << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    QString engine;
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/plugins/libEngine12.so"))) {
            engine = c;
            break;
        }
    if (engine.isEmpty())
        return QString();
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/Quorvex/firebird");
    if (!QDir().mkpath(root))
        return QString();
    // The folder mirrors the engine's folder through symbolic links, while firebird.conf stays the
    // program's own. Entries the engine lacks are skipped, and a link is replaced only when it
    // points elsewhere.
    for (const char *entry : {"plugins", "intl", "UDF", "lib", "firebird.msg", "plugins.conf", "databases.conf"}) {
        const QString target = engine + QLatin1Char('/') + QLatin1String(entry);
        const QString link = root + QLatin1Char('/') + QLatin1String(entry);
        if (!QFileInfo::exists(target))
            continue;
        if (QFileInfo(link).symLinkTarget() != target) {
            QFile::remove(link);
            QFile::link(target, link);
        }
    }
    QFile conf(root + QStringLiteral("/firebird.conf"));
    // Each process keeps its own page cache in this mode; the default of 256 pages is too
    // small for a catalogue of many thousand parts. 4096 pages (32 MiB at 8 KiB) hold what a
    // description search of 200,000 parts reads, so searching again stays as quick as with
    // twice as many; more only keeps a list read to its end, which the system's file cache
    // holds anyway (reading every part took as long), and would cost its memory for good.
    const QByteArray wanted = "# Written by Quorvex: embedded databases shared by the program and its updater.\n"
                              "ServerMode = Classic\n"
                              "DefaultDbCachePages = 4096\n";
    // The file is rewritten only when it is missing or differs from wanted. An existing file that
    // cannot be opened for reading is left as it is.
    if (!conf.exists() || (conf.open(QIODevice::ReadOnly) && conf.readAll() != wanted)) {
        conf.close();
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        conf.write(wanted);
    }
    conf.close();
    // This is set only once the folder is complete; every failure above returns an empty string
    // and leaves FIREBIRD unset.
    qputenv("FIREBIRD", QFile::encodeName(root));
    return root;
}

QString databaseName(const QString &server, const QString &path)
{
    if (server.isEmpty())
        return path;
    return server + QLatin1Char(':') + path;
}

std::optional<QList<ColumnDescription>> describeColumns(unsigned statementHandle)
{
    isc_stmt_handle stmt = statementHandle;
    const char items[] = {isc_info_sql_select,    isc_info_sql_describe_vars, isc_info_sql_sqlda_seq,
                          isc_info_sql_type,      isc_info_sql_alias,         isc_info_sql_describe_end};
    std::vector<char> buffer(32000); // the call takes a 16-bit length
    {
        ISC_STATUS_ARRAY status;
        if (isc_dsql_sql_info(status, &stmt, short(sizeof items), items, short(buffer.size()), buffer.data()))
            return std::nullopt;
        QList<ColumnDescription> columns;
        int count = -1;
        int current = -1;
        bool truncated = false;
        const char *p = buffer.data();
        const char *end = p + buffer.size();
        // The reply is a flat list of clusters: an item byte, a two-byte little-endian length read
        // by isc_vax_integer, then that many bytes. The select and describe-end markers carry no
        // length and are skipped on their own.
        while (p < end && *p != isc_info_end) {
            const char item = *p++;
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            if (item == isc_info_sql_select || item == isc_info_sql_describe_end)
                continue;
            if (end - p < 2)
                return std::nullopt;
            const int len = isc_vax_integer(p, 2);
            p += 2;
            if (len < 0 || end - p < len)
                return std::nullopt;
            switch (item) {
            case isc_info_sql_describe_vars:
                count = isc_vax_integer(p, short(len));
                break;
            case isc_info_sql_sqlda_seq:
                // Sequence numbers start at 1 and must arrive in order, so column n is appended
                // exactly when the n-th number comes. Anything else rejects the whole description.
                current = isc_vax_integer(p, short(len)) - 1;
                if (current != columns.size())
                    return std::nullopt;
                columns.append(ColumnDescription{});
                break;
            case isc_info_sql_type: {
                if (current < 0 || current >= columns.size())
                    return std::nullopt;
                // The low bit of the type only marks a nullable column, so it is cleared before
                // comparing.
                const int type = isc_vax_integer(p, short(len)) & ~1;
                columns[current].numeric = type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64 ||
                                           type == SQL_FLOAT || type == SQL_DOUBLE;
                break;
            }
            case isc_info_sql_alias:
                if (current < 0 || current >= columns.size())
                    return std::nullopt;
                columns[current].name = QString::fromLatin1(p, len).simplified();
                break;
            default:
                return std::nullopt;
            }
            p += len;
        }
        // A reply cut off by the buffer, one without a column count, or one whose count differs
        // from the columns seen gives nothing rather than a partial list.
        if (truncated || count < 0 || columns.size() != count)
            return std::nullopt;
        return columns;
    }
}

QString interpret(const long *statusVector)
{
    const ISC_STATUS *pvector = reinterpret_cast<const ISC_STATUS *>(statusVector);
    QStringList lines;
    char buffer[512];
    QString last;
    // fb_interpret advances pvector through the vector and writes one message line per call into
    // buffer. A line equal to the one just before it is kept only once.
    while (fb_interpret(buffer, sizeof buffer, &pvector) > 0) {
        const QString line = QString::fromUtf8(buffer);
        if (line != last)
            lines.append(line);
        last = line;
    }
    return lines.join(QLatin1String("\r\n"));
}

static QString quoted(const QString &s)
{
    // Doubles each single quote for an SQL string literal, so it's becomes 'it''s'.
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

void createDatabase(const QString &server, const QString &path, const QString &user, const QString &password,
                    int pageSize, const QString &charset)
{
    // CREATE DATABASE cannot take parameters; every piece is a quoted literal or a checked number.
    QString sql = QStringLiteral("CREATE DATABASE %1").arg(quoted(databaseName(server, path)));
    if (!user.isEmpty())
        sql += QStringLiteral(" USER %1").arg(quoted(user));
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD %1").arg(quoted(password));
    // A page size of 0 or less falls back to 8192.
    sql += QStringLiteral(" PAGE_SIZE %1").arg(pageSize > 0 ? pageSize : 8192);
    // Double quotes are stripped, and the name may hold only letters, digits or underscores,
    // otherwise UTF8 is used. Example: "win1252" becomes WIN1252, while "utf-8" falls back to
    // UTF8.
    QString cs = charset;
    cs.remove(QChar(u'"'));
    bool plain = !cs.isEmpty();
    for (QChar c : cs)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    sql += QStringLiteral(" DEFAULT CHARACTER SET %1").arg(plain ? cs.toUpper() : QStringLiteral("UTF8"));

    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    // With null database and transaction handles, the statement creates the database in SQL
    // dialect 3 and leaves db attached to it, so db is detached straight after.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 3, nullptr)) {
        throw DbError(interpret(reinterpret_cast<const long *>(status)));
    }
    isc_detach_database(status, &db);
}

bool canAttach(const QString &server, const QString &path, const QString &user, const QString &password,
               QString *error)
{
    std::vector<char> dpb;
    // The parameter block is a version byte followed by clusters of an item byte, one length byte
    // and the value. The single length byte caps each value at 255 bytes.
    dpb.push_back(isc_dpb_version1);
    auto add = [&dpb](char item, const QByteArray &value) {
        dpb.push_back(item);
        dpb.push_back(char(std::min<int>(value.size(), 255)));
        dpb.insert(dpb.end(), value.constData(), value.constData() + std::min<int>(value.size(), 255));
    };
    if (!user.isEmpty())
        add(isc_dpb_user_name, user.toUtf8());
    if (!password.isEmpty())
        add(isc_dpb_password, password.toUtf8());
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    const QByteArray name = databaseName(server, path).toLocal8Bit();
    if (isc_attach_database(status, short(name.size()), name.constData(), &db, short(dpb.size()), dpb.data())) {
        if (error)
            *error = interpret(reinterpret_cast<const long *>(status));
        return false;
    }
    // Only whether the attach succeeds matters, so the handle is released at once.
    isc_detach_database(status, &db);
    return true;
}

} // namespace FbClient
