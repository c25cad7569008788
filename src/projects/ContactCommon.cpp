/*
 * Helpers shared by the client and site lists cover composing and copying contact details,
 * guarding deletes, and writing a dataset's cached changes. A delete guard that fails shows a
 * message and throws AbortOperation to stop its caller. Writes run inside Db::writeStep, and the
 * cache is committed only after that step returns. CommitCache wraps a writer so that the user can
 * choose to drop changes the database refuses.
 */
#include "ContactCommon.h"

#include "Dataset.h"
#include "Db.h"
#include "Prompts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ContactCommon
{

// Empty parts still get their spaces: "Mr", "" and "Smith" give "Mr  Smith" with two spaces, and a
// result longer than 25 characters is cut at 25.
QString ComposeContact(const QString &title, const QString &firstName, const QString &lastName)
{
    // Title, first and last name can hold 4 + 21 + 25 characters: the names themselves are kept
    // whole in their own columns, the composed contact is cut to fit its column.
    return (title + QLatin1Char(' ') + firstName + QLatin1Char(' ') + lastName).left(kContactLength);
}

void ComposeContact(Dataset &ds)
{
    ds.setValue(QStringLiteral("CONTACT"),
                ComposeContact(ds.asString(QStringLiteral("TITLE")), ds.asString(QStringLiteral("FIRST_NAME")),
                               ds.asString(QStringLiteral("LAST_NAME"))));
}

QString UpperAscii(const QString &text)
{
    QString out = text;
    // Only a to z are changed; other letters, such as accented ones, stay as they are, unlike with
    // QString::toUpper.
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString AddressText(const Dataset &ds)
{
    // A negative recNo is treated as no current row.
    if (!ds.isOpen() || ds.recNo() < 0)
        return QString();
    QString text;
    const QString contact = ds.asString(QStringLiteral("CONTACT"));
    if (!contact.isEmpty())
        text += contact + QStringLiteral("\r\n");
    const QString name = ds.asString(QStringLiteral("NAME"));
    // The name has no leading break, so with CONTACT empty the text starts with the name. When
    // both are empty, the first address line still starts with CR LF.
    if (!name.isEmpty())
        text += name;
    for (const char *field : {"ADD1", "ADD2", "TOWN", "COUNTY", "POSTCODE"}) {
        const QString value = ds.asString(QString::fromLatin1(field));
        if (!value.isEmpty())
            text += QStringLiteral("\r\n") + value;
    }
    return text;
}

void CopyAddress(const Dataset &ds)
{
    if (!ds.isOpen())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(AddressText(ds));
}

bool TableExists(const QString &table)
{
    // The name is upper-cased to match the stored catalogue names, and only whether the scalar is
    // valid is used, not its value.
    return Db::scalar(QStringLiteral("Select 1 From RDB$RELATIONS Where RDB$RELATION_NAME = :T"),
                      {{QStringLiteral("T"), table.toUpper()}})
        .isValid();
}

void RunUsageChecks(const UsageCheck *checks, int count, const QString &param, const QVariant &id,
                    const QString &entity)
{
    for (int i = 0; i < count; ++i) {
        const UsageCheck &c = checks[i];
        // Without the table nobody can tell whether the row is still used: keep it.
        if (!TableExists(QString::fromLatin1(c.table))) {
            prompts().information(
                QStringLiteral("This ") + entity + QStringLiteral(" cannot be deleted: the database has no table ") +
                QString::fromLatin1(c.table) + QStringLiteral(", so it cannot be checked whether it is in use by ") +
                QString::fromLatin1(c.what) + QStringLiteral("."));
            throw AbortOperation();
        }
        // Each check's statement is bound with the single named parameter, and any first row
        // counts as the entity being in use, whatever that row holds.
        QSqlQuery q = Db::exec(QString::fromLatin1(c.sql), {{param, id}});
        if (q.next()) {
            prompts().information(QString::fromLatin1(c.message));
            throw AbortOperation();
        }
    }
}

void RequireTables(const QStringList &tables, const QString &entity)
{
    for (const QString &table : tables) {
        if (!TableExists(table)) {
            prompts().information(QStringLiteral("This ") + entity +
                                  QStringLiteral(" cannot be deleted: the database has no table ") + table +
                                  QStringLiteral(", whose rows for the ") + entity + QStringLiteral(" go with it."));
            throw AbortOperation();
        }
    }
}

void WritePending(Dataset &ds, const std::function<void()> &before)
{
    // With nothing cached, no transaction is opened and no refresh happens.
    if (!ds.hasCachedChanges())
        return;
    Db::writeStep([&] {
        if (before)
            before();
        // A positive result counts as refused rows, and the collected errors are joined one per
        // line into the DbError message.
        if (ds.applyUpdates(0) > 0)
            throw DbError(ds.lastApplyErrors().join(QLatin1Char('\n')));
    });
    // This runs only after writeStep returned without throwing, so a refused write keeps the cache
    // for another try.
    ds.commitUpdates();
    // New rows show the ID the database gave them, and every row what the database holds.
    ds.refresh();
}

bool CommitCache(Dataset &ds, const std::function<void()> &writer, const std::function<void()> &dropped)
{
    if (!ds.isOpen())
        return true;
    try {
        // Posting first moves the row being edited into the cache so that the writer includes it;
        // a failed post reaches the same catch and prompt.
        if (ds.state() == Dataset::State::Edit || ds.state() == Dataset::State::Insert)
            ds.post(); // its own write runs after the post
        writer();
        return true;
    } catch (const AppError &) {
        if (prompts().confirm(QStringLiteral("Unable to Post ") + ds.name() + QStringLiteral(" Updates. Cancel Entry?"),
                              Prompts::Buttons::YesNo, Prompts::Kind::Error) == Prompts::Answer::Yes) {
            ds.cancelUpdates();
            if (dropped)
                dropped();
            return true;
        }
        // On No, the dataset and its cache are left as they were, and false tells the caller the
        // changes are still pending.
        return false;
    }
}

} // namespace ContactCommon
