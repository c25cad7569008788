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
    const QString existing = qEnvironmentVariable("FIREBIRD");
    if (!existing.isEmpty())
        return existing;
    QStringList candidates;
    if (!firebirdDir.isEmpty())
        candidates << firebirdDir;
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
    // small for a catalogue of many thousand parts.
    const QByteArray wanted = "# Written by Quorvex: embedded databases shared by the program and its updater.\n"
                              "ServerMode = Classic\n"
                              "DefaultDbCachePages = 8192\n";
    if (!conf.exists() || (conf.open(QIODevice::ReadOnly) && conf.readAll() != wanted)) {
        conf.close();
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        conf.write(wanted);
    }
    conf.close();
    qputenv("FIREBIRD", QFile::encodeName(root));
    return root;
}

QString databaseName(const QString &server, const QString &path)
{
    if (server.isEmpty())
        return path;
    return server + QLatin1Char(':') + path;
}

QString interpret(const long *statusVector)
{
    const ISC_STATUS *pvector = reinterpret_cast<const ISC_STATUS *>(statusVector);
    QStringList lines;
    char buffer[512];
    QString last;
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
    sql += QStringLiteral(" PAGE_SIZE %1").arg(pageSize > 0 ? pageSize : 8192);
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
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), 3, nullptr)) {
        throw DbError(interpret(reinterpret_cast<const long *>(status)));
    }
    isc_detach_database(status, &db);
}

bool canAttach(const QString &server, const QString &path, const QString &user, const QString &password,
               QString *error)
{
    std::vector<char> dpb;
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
    isc_detach_database(status, &db);
    return true;
}

} // namespace FbClient
