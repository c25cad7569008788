#pragma once

#include "AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <utility>

namespace Db {

// The one connection of the program.
inline constexpr const char *kConnectionName = "dbData";
QSqlDatabase connection();

// Firebird's "no permission" error.
inline constexpr qint64 kIscNoPermission = 335544352;

// Turns a Qt SQL error into the exception passed on to callers; the message is the
// server's own text, followed by "ISC ERROR CODE:<n>" where the code is known.
[[noreturn]] void raise(const QSqlError &error, const QString &context = QString());

// The single transaction of the program. Only these three functions start, commit or roll
// it back; everything else goes through `inTransaction`.
bool inTransaction();
void startTransaction();
void commit(); // nothing to do when no transaction is active
void rollback();

// A writing step: starts the transaction when none is active, runs `step`, commits at its
// end; on any failure rolls back and passes the failure on.
template <typename Step>
decltype(auto) writeStep(Step &&step)
{
    if (!inTransaction())
        startTransaction();
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            commit();
        } else {
            auto result = step();
            commit();
            return result;
        }
    } catch (...) {
        rollback();
        throw;
    }
}

// Runs one statement with bound parameters (names without the colon) on the shared
// connection, throwing DbError on failure. Returns the active query for reading.
QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
// First column of the first row, or an invalid QVariant when there is no row.
QVariant scalar(const QString &sql, const QVariantMap &params = {});

// While a database call runs the program shows its busy cursor: the program installs the
// function that switches it (nothing is shown without one). Calls may nest.
void setBusyIndicator(std::function<void(bool busy)> indicator);
class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
};

// Decimals travel as text so no value passes through a double.
QVariant decimalParam(const QString &text);

} // namespace Db
