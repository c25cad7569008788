#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <variant>

// A transaction of our own on the program's attachment, beside the Qt driver's: for a statement
// whose blob is written while it is still being made, which the driver can only take whole.
// Failures throw DbError with the server's message lines.
namespace FbClient
{

// A blob written in a transaction, to be bound to a statement of the same transaction.
struct BlobId {
    qint32 high = 0;
    quint32 low = 0;
};

// A bound value: an integer, text (sent as UTF-8) or a blob written before.
using Param = std::variant<qint64, QString, BlobId>;

class Transaction
{
public:
    // `attachment` is QSqlDriver::handle() of an open QIBASE connection.
    explicit Transaction(const QVariant &attachment);
    // Rolls back unless committed.
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Runs one statement that changes rows (not a select), its values bound to the `?` in order.
    // Returns the first column of the row a "Returning" gives back (an integer column as qint64),
    // otherwise an invalid QVariant.
    QVariant exec(const QString &sql, const QList<Param> &params);
    void commit();
    void rollback();

    // A new blob of this transaction, written in order; cancelled unless closed.
    class Blob
    {
    public:
        explicit Blob(Transaction &transaction);
        ~Blob();
        Blob(const Blob &) = delete;
        Blob &operator=(const Blob &) = delete;
        void write(const char *data, size_t n);
        BlobId close();

    private:
        unsigned m_handle = 0;
        BlobId m_id;
    };

private:
    unsigned m_db = 0;
    unsigned m_tr = 0;
};

} // namespace FbClient
