#include "Db.h"

#include <QRegularExpression>

namespace Db {

namespace {
bool g_inTransaction = false;
int g_stepDepth = 0;
// A part of the open step failed and was rolled back.
bool g_stepLost = false;
const char *const kStepLost = "The change could not be written completely, so none of it was kept.";
std::function<void(bool)> g_busy;
int g_busyDepth = 0;
} // namespace

void setBusyIndicator(std::function<void(bool busy)> indicator)
{
    g_busy = std::move(indicator);
}

BusyScope::BusyScope()
{
    if (g_busyDepth++ == 0 && g_busy)
        g_busy(true);
}

BusyScope::~BusyScope()
{
    if (--g_busyDepth == 0 && g_busy)
        g_busy(false);
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(kConnectionName), false);
}

static qint64 iscCodeFor(const QSqlError &error)
{
    // The QIBASE driver reports SQLCODE; map the codes we act on to their Firebird error codes.
    bool ok = false;
    const int sqlCode = error.nativeErrorCode().toInt(&ok);
    if (ok && sqlCode == -551)
        return kIscNoPermission;
    const QString text = error.databaseText();
    if (text.contains(QLatin1String("no permission for"), Qt::CaseInsensitive))
        return kIscNoPermission;
    return 0;
}

void raise(const QSqlError &error, const QString &context)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + QLatin1Char('\n') + text;
    const qint64 isc = iscCodeFor(error);
    if (isc != 0)
        text += QStringLiteral("\nISC ERROR CODE:%1").arg(isc);
    if (!context.isEmpty())
        text = context + QLatin1Char('\n') + text;
    bool ok = false;
    const int sqlCode = error.nativeErrorCode().toInt(&ok);
    throw DbError(text, ok ? sqlCode : 0, isc);
}

bool inTransaction()
{
    return g_inTransaction;
}

int stepDepth()
{
    return g_stepDepth;
}

void startTransaction()
{
    QSqlDatabase db = connection();
    if (!db.transaction())
        raise(db.lastError());
    g_inTransaction = true;
}

static void commitNow()
{
    if (!g_inTransaction)
        return;
    QSqlDatabase db = connection();
    const bool ok = db.commit();
    g_inTransaction = false;
    if (!ok)
        raise(db.lastError());
}

static void rollbackNow()
{
    if (!g_inTransaction)
        return;
    g_inTransaction = false;
    connection().rollback();
}

void commit()
{
    // The enclosing step commits the whole of it.
    if (g_stepDepth > 0)
        return;
    commitNow();
}

void rollback()
{
    if (g_stepDepth == 0) {
        rollbackNow();
        return;
    }
    // The step is lost. What the step still runs goes into a fresh transaction that the
    // outermost step throws away, so nothing after the failure is written on its own.
    rollbackNow();
    g_stepLost = true;
    try {
        startTransaction();
    } catch (const AppError &) {
    }
}

StepScope::StepScope()
{
    if (!g_inTransaction)
        startTransaction();
    ++g_stepDepth;
}

StepScope::~StepScope()
{
    if (!m_open)
        return;
    // Left by a failure: the whole action goes.
    m_open = false;
    if (--g_stepDepth > 0) {
        rollback();
        return;
    }
    g_stepLost = false;
    rollbackNow();
}

void StepScope::done()
{
    if (!m_open)
        return;
    m_open = false;
    if (--g_stepDepth > 0)
        return;
    if (g_stepLost) {
        g_stepLost = false;
        rollbackNow();
        throw DbError(QString::fromLatin1(kStepLost));
    }
    try {
        commitNow();
    } catch (...) {
        rollbackNow();
        throw;
    }
}

QSqlQuery exec(const QString &sql, const QVariantMap &params)
{
    const BusyScope busy;
    // A step whose transaction could not be started again after a failure writes nothing more.
    if (g_stepDepth > 0 && !g_inTransaction)
        throw DbError(QString::fromLatin1(kStepLost));
    QSqlQuery q(connection());
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql))
        raise(q.lastError());
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        raise(q.lastError());
    return q;
}

QVariant scalar(const QString &sql, const QVariantMap &params)
{
    QSqlQuery q = exec(sql, params);
    if (q.next())
        return q.value(0);
    return QVariant();
}

QVariant decimalParam(const QString &text)
{
    return QVariant(text);
}

} // namespace Db
