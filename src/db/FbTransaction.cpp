/*
 * Runs statements through the Firebird client API in a transaction of its own, on the attachment
 * the QIBASE driver already holds. A Transaction starts in its constructor and is rolled back on
 * destruction unless commit succeeded. exec prepares, binds and runs one statement per call and
 * frees it again. A Blob is created inside a Transaction, filled with write and closed to get the
 * id that exec then binds as a BlobId parameter before the commit.
 */
#include "FbTransaction.h"

#include "AppError.h"
#include "FbClient.h"

#include <ibase.h>

#include <QMetaType>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace FbClient
{

namespace
{

[[noreturn]] void fail(const ISC_STATUS *status)
{
    // status[1] holds the engine's error code, and isc_sqlcode derives the SQLCODE from the same
    // vector.
    throw DbError(interpret(reinterpret_cast<const long *>(status)), int(isc_sqlcode(status)), qint64(status[1]));
}

// The UTF8 character set's number: text is bound as UTF-8 whatever the attachment's own set.
constexpr short CharsetUtf8 = 4;

struct Sqlda {
    std::vector<char> bytes;
    // Zero-filled room for at least one variable, even when there are no parameters; sqln tells
    // the client how many entries fit.
    explicit Sqlda(int n) : bytes(XSQLDA_LENGTH(std::max(n, 1)), 0)
    {
        get()->version = SQLDA_VERSION1;
        get()->sqln = short(std::max(n, 1));
    }
    XSQLDA *get() { return reinterpret_cast<XSQLDA *>(bytes.data()); }
};

struct Statement {
    isc_stmt_handle handle = 0;
    // Drops the prepared statement when exec returns or throws, so a failed prepare or execute
    // does not leave it allocated.
    ~Statement()
    {
        ISC_STATUS_ARRAY status;
        if (handle)
            isc_dsql_free_statement(status, &handle, DSQL_drop);
    }
};

} // namespace

Transaction::Transaction(const QVariant &attachment)
{
    // The QVariant must hold exactly an isc_db_handle, and the handle must be non-zero.
    if (attachment.metaType() != QMetaType::fromType<isc_db_handle>() || attachment.value<isc_db_handle>() == 0)
        throw DbError(QStringLiteral("The database connection is not open."));
    m_db = attachment.value<isc_db_handle>();
    // What a transaction of the driver is: read-write, snapshot, waiting on locks.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_db;
    // Handles are copied into locals because the API takes pointers to them. m_tr is set only once
    // the start has succeeded.
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb))
        fail(status);
    m_tr = tr;
}

Transaction::~Transaction()
{
    rollback();
}

void Transaction::rollback()
{
    if (!m_tr)
        return;
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_tr;
    // m_tr is cleared before the call, so a second rollback, or the destructor after a commit,
    // does nothing. A failed rollback is not reported.
    m_tr = 0;
    isc_rollback_transaction(status, &tr);
}

void Transaction::commit()
{
    if (!m_tr)
        throw DbError(QStringLiteral("The transaction is no longer open."));
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = m_tr;
    if (isc_commit_transaction(status, &tr))
        fail(status); // still open: the destructor rolls it back
    m_tr = 0;
}

QVariant Transaction::exec(const QString &sql, const QList<Param> &params)
{
    if (!m_tr)
        throw DbError(QStringLiteral("The transaction is no longer open."));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = m_db;
    isc_tr_handle tr = m_tr;
    Statement stmt;
    if (isc_dsql_allocate_statement(status, &db, &stmt.handle))
        fail(status);
    Sqlda out(1);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(status, &tr, &stmt.handle, 0, text.constData(), SQL_DIALECT_V6, out.get()))
        fail(status);

    Sqlda in(int(params.size()));
    if (isc_dsql_describe_bind(status, &stmt.handle, SQLDA_VERSION1, in.get()))
        fail(status);
    if (in.get()->sqld != params.size())
        throw DbError(QStringLiteral("The statement takes %1 values, not %2.").arg(in.get()->sqld).arg(params.size()));
    // Each value in a type of our own choosing: the server converts it to the column's.
    std::vector<QByteArray> buffers(size_t(params.size()));
    std::vector<short> nulls(size_t(params.size()), 0);
    std::vector<ISC_INT64> numbers(size_t(params.size()), 0);
    std::vector<ISC_QUAD> blobs(size_t(params.size()));
    // buffers, nulls, numbers and blobs hold the bound data. execute2 below reads them through the
    // pointers set here, so they must live until it runs.
    for (qsizetype i = 0; i < params.size(); ++i) {
        XSQLVAR &v = in.get()->sqlvar[i];
        const size_t k = size_t(i);
        // Every value is declared nullable through the |1 on sqltype, with an indicator of 0, so
        // none is sent as null.
        v.sqlind = &nulls[k];
        v.sqlscale = 0;
        const Param &p = params[i];
        if (const qint64 *n = std::get_if<qint64>(&p)) {
            numbers[k] = *n;
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = reinterpret_cast<char *>(&numbers[k]);
        } else if (const QString *s = std::get_if<QString>(&p)) {
            const QByteArray utf8 = s->toUtf8();
            if (utf8.size() > 32765)
                throw DbError(QStringLiteral("A text value is too long."));
            QByteArray &b = buffers[k];
            // A VARYING value is a two-byte length in host byte order followed by the bytes. 32765
            // plus the two-byte prefix is the most a short sqllen allows.
            b.resize(2 + utf8.size());
            const quint16 length = quint16(utf8.size());
            std::memcpy(b.data(), &length, 2);
            std::memcpy(b.data() + 2, utf8.constData(), size_t(utf8.size()));
            v.sqltype = SQL_VARYING | 1;
            v.sqlsubtype = CharsetUtf8;
            v.sqllen = short(utf8.size());
            v.sqldata = b.data();
        } else {
            const BlobId &id = std::get<BlobId>(p);
            blobs[k].gds_quad_high = id.high;
            blobs[k].gds_quad_low = id.low;
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = sizeof(ISC_QUAD);
            v.sqldata = reinterpret_cast<char *>(&blobs[k]);
        }
    }

    // A "Returning" gives one row; its first column is read as an integer.
    XSQLDA *result = nullptr;
    ISC_INT64 first = 0;
    short firstNull = 0;
    bool integer = false;
    std::vector<short> outNulls;
    if (out.get()->sqld > 0) {
        if (out.get()->sqld > 1) {
            // More than one returned column needs a descriptor with room for all of them, so it is
            // replaced and described again.
            out = Sqlda(out.get()->sqld);
            if (isc_dsql_describe(status, &stmt.handle, SQLDA_VERSION1, out.get()))
                fail(status);
        }
        outNulls.resize(size_t(out.get()->sqld));
        for (int i = 0; i < out.get()->sqld; ++i) {
            XSQLVAR &v = out.get()->sqlvar[i];
            const short type = short(v.sqltype & ~1);
            // Only a first column of integer type with scale 0 is read, converted by the server
            // into first as INT64. Every other column gets an unread buffer of its own size so
            // execute2 has somewhere to write.
            if (i == 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && v.sqlscale == 0) {
                integer = true;
                v.sqltype = SQL_INT64 | 1;
                v.sqllen = sizeof(ISC_INT64);
                v.sqldata = reinterpret_cast<char *>(&first);
                v.sqlind = &firstNull;
            } else {
                // Not read: a buffer of the column's own size.
                buffers.emplace_back(int(v.sqllen) + 2, Qt::Uninitialized);
                v.sqldata = buffers.back().data();
                v.sqlind = &outNulls[size_t(i)];
            }
        }
        result = out.get();
    }
    // With result set, execute2 also fetches the single output row; for a statement without
    // output, result stays null.
    if (isc_dsql_execute2(status, &tr, &stmt.handle, SQLDA_VERSION1, in.get(), result))
        fail(status);
    // Example: INSERT ... RETURNING ID gives the new ID. No RETURNING, a non-integer first column
    // or a null value gives an invalid QVariant.
    if (!integer || firstNull)
        return QVariant();
    return QVariant(qint64(first));
}

Transaction::Blob::Blob(Transaction &transaction)
{
    if (!transaction.m_tr)
        throw DbError(QStringLiteral("The transaction is no longer open."));
    ISC_STATUS_ARRAY status;
    isc_db_handle db = transaction.m_db;
    isc_tr_handle tr = transaction.m_tr;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, &db, &tr, &blob, &id, 0, nullptr))
        fail(status);
    m_handle = blob;
    m_id.high = id.gds_quad_high;
    m_id.low = id.gds_quad_low;
}

Transaction::Blob::~Blob()
{
    if (!m_handle)
        return;
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = m_handle;
    // A blob that was never closed is cancelled, so its data is discarded.
    isc_cancel_blob(status, &blob);
}

void Transaction::Blob::write(const char *data, size_t n)
{
    if (!m_handle)
        throw DbError(QStringLiteral("The blob is no longer open."));
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = m_handle;
    // A segment's length is 16 bits.
    constexpr size_t Segment = 65535;
    // Example: 100000 bytes go out as one segment of 65535 and one of 34465.
    while (n > 0) {
        const size_t take = std::min(n, Segment);
        if (isc_put_segment(status, &blob, static_cast<unsigned short>(take), data))
            fail(status);
        data += take;
        n -= take;
    }
}

BlobId Transaction::Blob::close()
{
    if (!m_handle)
        throw DbError(QStringLiteral("The blob is no longer open."));
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = m_handle;
    if (isc_close_blob(status, &blob))
        fail(status);
    // The handle is cleared only after a successful close, so after a failed close the destructor
    // cancels the blob.
    m_handle = 0;
    return m_id;
}

} // namespace FbClient
