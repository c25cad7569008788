#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class Dataset;

// What the client and site lists share: the contact composed from title and names, the address
// put on the clipboard, the checks run before a row is deleted, and how posted rows are written.
namespace ContactCommon
{

// The CONTACT column's width.
inline constexpr int kContactLength = 25;

// Title, first name and last name with a space between each (both spaces always there),
// shortened to what CONTACT holds.
QString ComposeContact(const QString &title, const QString &firstName, const QString &lastName);
// Composes CONTACT in the dataset's edit buffer from its TITLE, FIRST_NAME and LAST_NAME.
void ComposeContact(Dataset &ds);

// Capitals of the letters a to z only, as the name searches compare them.
QString UpperAscii(const QString &text);

// The current row's contact, name and address lines, one per line joined by CR LF, leaving out
// empty ones; empty text when the dataset is closed or has no row.
QString AddressText(const Dataset &ds);
// Puts AddressText on the clipboard; nothing happens unless the list is open.
void CopyAddress(const Dataset &ds);

// Whether the database has a table of this name (as stored, in capitals).
bool TableExists(const QString &table);

// One check before a delete: a statement with one parameter, and the message shown when it
// finds a row. `what` names the module whose table it reads, for the message shown when that
// table is missing.
struct UsageCheck {
    const char *table;
    const char *sql;
    const char *message;
    const char *what;
};

// Runs the checks in order with `param` bound to `id`. The first that finds a row shows its
// message; a missing table shows that the row cannot be checked. Either way the delete is
// stopped (AbortOperation). `entity` ("Customer", "Site") names the row in the messages.
void RunUsageChecks(const UsageCheck *checks, int count, const QString &param, const QVariant &id,
                    const QString &entity);
// Stops the delete with a message when one of these tables is missing.
void RequireTables(const QStringList &tables, const QString &entity);

// Writes the dataset's pending changes as one unit, with `before` run first inside the same
// transaction; on success the cache is cleared and the list re-read. A refused write rolls
// everything back, leaves the changes pending and throws DbError with the database's message.
void WritePending(Dataset &ds, const std::function<void()> &before = {});

// Before the list closes: posts a row being edited, writes what is pending and, when the
// database refuses it, asks "Unable to Post <name> Updates. Cancel Entry?". Yes drops the
// pending changes (`dropped` is then called); No keeps them and returns false.
bool CommitCache(Dataset &ds, const std::function<void()> &writer, const std::function<void()> &dropped = {});

} // namespace ContactCommon
