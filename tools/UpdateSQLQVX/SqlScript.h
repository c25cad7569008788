#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Splits the updater's SQL scripts into single statements and tells what each one does, so
// the updater can run DDL one statement at a time (Firebird needs DDL committed before use)
// and skip objects that an interrupted earlier run already created.
namespace SqlScript {

// Statements of a script, without their terminating ";" and without comments. A ";" ends a
// statement only outside quotes and comments, and in a procedure, trigger or EXECUTE BLOCK
// only once its BEGIN ... END body has closed, so bodies need no SET TERM. Throws AppError on
// an unterminated quote, comment or body.
QStringList split(const QString &script);

// INSERT, UPDATE, DELETE, MERGE: rows, run in the version's own transaction.
bool isDataStatement(const QString &statement);

// What a statement creates.
struct Creation {
    enum class Kind { Table, Sequence, Exception, Role, Index, Column, Constraint, Procedure, Trigger, View };
    Kind kind;
    QString object;           // upper case: the table, sequence, ... (Column/Constraint: the table)
    QString member;           // upper case: the column or constraint name; empty otherwise
    bool replaceable = false; // CREATE OR ALTER / RECREATE: safe to run again as it is
};
std::optional<Creation> creationOf(const QString &statement);

} // namespace SqlScript
