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

// The single transaction of the program. Only these functions start, commit or roll it back;
// everything else goes through `writeStep`.
bool inTransaction();
void startTransaction();
// Commits; nothing to do when no transaction is active. Inside a step the enclosing step
// commits instead, so a dataset that writes its rows inside a step commits nothing early.
void commit();
// Rolls back. Inside a step the whole step is lost with it: the step then fails at its end
// (or at its next statement) rather than commit what came after.
void rollback();

// The steps open at this moment (0 outside any).
int stepDepth();

// Keeps one writing step open; `writeStep` is the way to use it.
class StepScope
{
public:
    StepScope();
    ~StepScope(); // without done(): rolls the step back
    StepScope(const StepScope &) = delete;
    StepScope &operator=(const StepScope &) = delete;
    // The step's work is finished: the outermost step commits here.
    void done();

private:
    bool m_open = true;
};

// A writing step: starts the transaction when none is active, runs `step`, commits at its
// end; on any failure rolls back and passes the failure on.
//
// Steps nest: a step run inside another one (and a dataset applying its rows inside one)
// joins the outer step's transaction, and only the outermost step commits. So one user
// action written as one step lands whole or not at all, however many datasets and
// statements it takes, even when the program is killed half-way. A failure inside rolls back
// the whole action, also when the outer step carries on: it then fails instead of committing.
template <typename Step>
decltype(auto) writeStep(Step &&step)
{
    StepScope scope;
    if constexpr (std::is_void_v<decltype(step())>) {
        step();
        scope.done();
    } else {
        auto result = step();
        scope.done();
        return result;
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
