/*
 * A table model over one query's result. Rows are read lazily from a forward-only cursor into
 * packed storage. A filter picks the visible rows that views and navigation index, and optional
 * index fields keep the rows sorted. Editing copies the current row into a buffer; post moves the
 * buffer into a per-row change record. Unless changes are cached, post writes at once inside a
 * database write step, then commits the change or reverts every pending one. Pending changes carry
 * sequence numbers, so they are written in the order they were made; deleted rows wait in a
 * separate list until then.
 */
#include "Dataset.h"

#include "Db.h"
#include "FbClient.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <malloc.h>

namespace {

// About one screen first, so the first page of a large search shows at once; then larger steps.
constexpr int kFirstFetch = 64;
// Batch size for a fetchMore that does not follow closely on the last one, and the step size
// fetchRows is called with inside every batch.
constexpr int kFetchBatch = 256;
// A view that asks again straight away (a user dragging to the end, holding Page Down, a loop
// over every row) gets batches that double, each still taking at most about a tenth of a second,
// so the list is read in few steps and the view repaints between them.
constexpr int kMaxFetchBatch = 65536;
// A fetchMore starting less than 250 ms after the previous one ended doubles the batch: 256, 512,
// 1024, up to 65536.
constexpr qint64 kSoonMs = 250;
// After the first step of 256 rows, further steps stop once this time has passed, even when the
// batch is not full.
constexpr qint64 kBatchBudgetMs = 100;
// Statements whose columns a dataset remembers (a search panel makes a handful of shapes).
constexpr int kMaxLayouts = 64;

// Field names, titles, formats and read-only flags are keyed by upper-cased name, so lookups
// ignore case.
QString upper(const QString &s)
{
    return s.toUpper();
}

// Works from a QVariant type id, so decimals that arrive as text do not count here; compareValues
// takes a column flag for those.
bool isNumericType(int t)
{
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double || t == QMetaType::Short ||
           t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
}

// Exact decimals arrive as text, so a field the database declares numeric compares as a number.
int compareValues(const QVariant &a, const QVariant &b, bool numericField)
{
    // Nulls sort before any value, and two nulls are equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const int ta = a.typeId();
    const int tb = b.typeId();
    // Two floating values compare as doubles. Any other numeric pair, including text from a
    // numeric column, goes through Decimal, so "10.5" sorts after "9".
    if (numericField || (isNumericType(ta) && isNumericType(tb))) {
        if ((ta == QMetaType::Double || ta == QMetaType::Float) && (tb == QMetaType::Double || tb == QMetaType::Float)) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const Decimal x = Decimal::fromVariant(a), y = Decimal::fromVariant(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QDate && tb == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (ta == QMetaType::QDateTime && tb == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (a.toDateTime() > b.toDateTime() ? 1 : 0);
    // Byte arrays compare bytewise.
    if (ta == QMetaType::QByteArray && tb == QMetaType::QByteArray)
        return a.toByteArray() < b.toByteArray() ? -1 : (a.toByteArray() == b.toByteArray() ? 0 : 1);
    // Everything else compares as text, case-sensitively.
    return QString::compare(a.toString(), b.toString());
}

// Equality used by locate and by the modify statement's changed-column test; a null equals only a
// null.
bool sameValue(const QVariant &a, const QVariant &b, bool numericField)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return compareValues(a, b, numericField) == 0;
}

} // namespace

// Reads through the dataset, so a filter sees a row's changed values when it has any; an unknown
// field gives an invalid QVariant.
QVariant Dataset::Row::value(const QString &field) const
{
    return m_ds->cell(*m_record, m_ds->fieldIndex(field));
}

// --- Rows -------------------------------------------------------------------------------------

QVariant Dataset::cell(const Record &r, int field) const
{
    if (field < 0 || field >= int(m_fields.size()))
        return QVariant();
    // A row with a change record reads from it; the packed storage keeps the values as fetched and
    // is never rewritten.
    if (r.change)
        return r.change->values.value(field);
    // A record with neither a change nor a packed handle reads as invalid.
    return r.packed ? m_packed.value(r.packed, field) : QVariant();
}

QVariant Dataset::originalCell(const Record &r, int field) const
{
    // Gives the values captured when the row was first modified or deleted. A row without them
    // falls back to its current values, so an inserted row's key is its own value.
    if (r.change && !r.change->original.isEmpty())
        return r.change->original.value(field);
    return cell(r, field);
}

QVector<QVariant> Dataset::rowValues(const Record &r) const
{
    if (r.change)
        return r.change->values;
    // A record with neither a change nor packed values gives one invalid value per field.
    return r.packed ? m_packed.values(r.packed, int(m_fields.size())) : QVector<QVariant>(m_fields.size());
}

Dataset::Change &Dataset::changeOf(Record &r) const
{
    // The change record is created on first need and seeded with the row's current values, so
    // reads before and after give the same row; this is why a const method may alter the record.
    if (!r.change) {
        auto c = std::make_unique<Change>();
        c->values = rowValues(r);
        r.change = std::move(c);
    }
    return *r.change;
}

Dataset::Dataset(QString name, QObject *parent) : QAbstractTableModel(parent), m_name(std::move(name))
{
    setObjectName(m_name);
}

Dataset::~Dataset() = default;

void Dataset::setSql(const QString &sql)
{
    m_sql = sql;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    // Names are stored without a leading colon, so ":ID" and "ID" set the same parameter; open
    // adds the colon back when binding.
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

QVariant Dataset::param(const QString &name) const
{
    return m_params.value(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name);
}

void Dataset::setIndexFieldNames(const QStringList &fields)
{
    // Sorting needs every row, so an open dataset reads the rest of its query first; the view is
    // reset and the first row becomes current.
    m_indexFields = fields;
    if (isOpen()) {
        fetchAll();
        beginResetModel();
        sortRows();
        rebuildVisible();
        endResetModel();
        setCurrent(m_visible.empty() ? -1 : 0);
    }
}

// --- Opening ----------------------------------------------------------------------------------

void Dataset::open()
{
    // An open dataset is left as it is; refresh re-reads.
    if (isOpen())
        return;
    const Db::BusyScope busy;
    auto q = std::make_unique<QSqlQuery>(Db::connection());
    // Rows are read once, in order, into the dataset's own storage, so the cursor never needs to
    // scroll back.
    q->setForwardOnly(true);
    // HighPrecision keeps exact decimals as strings rather than rounding them into doubles;
    // fetchRows and compareValues rely on that.
    q->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q->prepare(m_sql))
        Db::raise(q->lastError());
    // Every stored parameter is bound by name, whether or not the statement uses it.
    for (auto it = m_params.cbegin(); it != m_params.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q->exec())
        Db::raise(q->lastError());

    // The driver's record asks the system tables about every decimal column, one query each:
    // most of a search's time. The server's description of the prepared statement says the same
    // in one call; failing that, a statement read before has the same columns.
    const QString layoutKey = Db::connection().databaseName() + QLatin1Char('\n') + m_sql;
    Layout described;
    const Layout *layout = nullptr;
    // A uint handle is passed to FbClient::describeColumns. A handle of any other type, or a
    // failed description, falls back to a remembered layout or the driver's record.
    const QVariant handle = q->result() ? q->result()->handle() : QVariant();
    if (handle.metaType() == QMetaType::fromType<uint>()) {
        if (const auto columns = FbClient::describeColumns(handle.value<uint>())) {
            for (int i = 0; i < columns->size(); ++i) {
                described.fields.append(columns->at(i).name);
                described.numeric.append(columns->at(i).numeric);
                described.fieldIndex.insert(upper(columns->at(i).name), i);
            }
            // Points at a local, which the members copy below before it goes out of scope.
            layout = &described;
        }
    }
    if (!layout) {
        auto known = m_layouts.constFind(layoutKey);
        if (known == m_layouts.cend()) {
            const QSqlRecord rec = q->record();
            Layout l;
            for (int i = 0; i < rec.count(); ++i) {
                l.fields.append(rec.fieldName(i));
                l.numeric.append(isNumericType(rec.field(i).metaType().id()));
                l.fieldIndex.insert(upper(rec.fieldName(i)), i);
            }
            // When 64 layouts are held, the whole cache is dropped before the next is added, so it
            // stays bounded without tracking use.
            if (m_layouts.size() >= kMaxLayouts)
                m_layouts.clear();
            known = m_layouts.insert(layoutKey, l);
        }
        layout = &*known;
    }

    beginResetModel();
    m_fields = layout->fields;
    m_fieldIndex = layout->fieldIndex;
    m_numeric = layout->numeric;
    // Old rows, deletions and unwritten changes are discarded here; open does not write them.
    m_rows.clear();
    m_deleted.clear();
    m_visible.clear();
    m_packed.clear();
    // An invalid timer makes the next fetchMore start again at the base batch.
    m_lastFetch.invalidate();
    m_query = std::move(q);
    m_state = State::Browse;
    // A cursor opened inside the shared transaction dies with its commit: read it whole now.
    if (Db::inTransaction() || !m_indexFields.isEmpty())
        fetchRows(-1);
    else
        fetchRows(kFirstFetch);
    sortRows();
    rebuildVisible();
    endResetModel();
    emit stateChanged(m_state);
    // The first row becomes current, or -1 for an empty result, and the scroll handler runs.
    setCurrent(m_visible.empty() ? -1 : 0);
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::close()
{
    if (!isOpen())
        return;
    if (beforeClose)
        beforeClose(*this);
    // A list of more than 10000 rows is the case where returning freed memory to the system is
    // worth a trim.
    const bool large = m_rows.size() > 10000;
    beginResetModel();
    m_query.reset();
    m_rows.clear();
    // Clearing keeps capacity; shrink_to_fit releases it, so malloc_trim has memory to hand back.
    m_rows.shrink_to_fit();
    m_deleted.clear();
    m_visible.clear();
    m_visible.shrink_to_fit();
    m_packed.clear();
    // The state goes straight to Inactive, so an edit in progress is dropped without cancel or
    // post.
    m_buffer.clear();
    m_state = State::Inactive;
    m_current = -1;
    m_eof = m_bof = true;
    endResetModel();
    // A long list leaves its memory with the allocator; give it back to the system.
    if (large)
        malloc_trim(0);
    emit stateChanged(m_state);
}

void Dataset::refresh()
{
    // A closed dataset is simply opened.
    if (!isOpen()) {
        open();
        return;
    }
    // An unposted edit is discarded, not posted, before the re-read.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    QVariantList key;
    // The current row's key is kept so the same row can be found again after the re-read;
    // keyValues reads original values.
    if (Record *r = currentRecord())
        key = keyValues(*r);
    const int oldRow = m_current;
    QStringList keys;
    for (const QString &k : m_keyFields)
        if (hasField(k))
            keys.append(k);
    // The open and close handlers are held back during the re-read so it does not look like a new
    // open to them. They are restored even when open throws.
    const auto savedAfterOpen = afterOpen;
    const auto savedBeforeClose = beforeClose;
    afterOpen = nullptr;
    beforeClose = nullptr;
    try {
        // Dropping the query and marking the dataset inactive makes open run fully instead of
        // returning early.
        m_query.reset();
        m_state = State::Inactive;
        open();
    } catch (...) {
        afterOpen = savedAfterOpen;
        beforeClose = savedBeforeClose;
        throw;
    }
    afterOpen = savedAfterOpen;
    beforeClose = savedBeforeClose;
    bool found = false;
    if (!keys.isEmpty() && keys.size() == key.size()) {
        // An all-null key would match any row with null keys, so it is not searched for.
        bool allNull = true;
        for (const QVariant &v : key)
            allNull = allNull && v.isNull();
        if (!allNull)
            found = locate(keys, key);
    }
    // Failing a key match, the old position is kept, reading further rows if needed and clamping
    // to the last row: row 300 of a result now 120 rows long becomes row 119.
    if (!found && oldRow >= 0) {
        while (oldRow >= int(m_visible.size()) && canFetchMore())
            fetchMore();
        setCurrent(std::min(oldRow, int(m_visible.size()) - 1));
    }
}

// A negative count reads to the end. Each row's values go into the packed storage between begin
// and end, and end returns the handle the record keeps.
int Dataset::fetchRows(int count)
{
    if (!m_query)
        return 0;
    int added = 0;
    const int n = int(m_fields.size());
    while (count < 0 || added < count) {
        // At the end of the result the query is released, so a non-null m_query is what "more rows
        // to read" means throughout.
        if (!m_query->next()) {
            finishFetch();
            break;
        }
        m_packed.begin();
        for (int i = 0; i < n; ++i) {
            const QVariant v = m_query->value(i);
            // Small decimals come from the driver in exponent form; every reader wants plain digits.
            if (m_numeric[i] && v.typeId() == QMetaType::QString)
                m_packed.add(Decimal::plainText(v.toString()));
            else
                m_packed.add(v);
        }
        Record r;
        r.packed = m_packed.end();
        // The ordinal is the fetch order, which cancelUpdates uses to put rows back in place.
        r.ordinal = ++m_fetched;
        m_rows.push_back(std::move(r));
        ++added;
    }
    return added;
}

void Dataset::finishFetch()
{
    // Ending the query ends the read transaction Qt opened for it.
    m_query.reset();
}

void Dataset::fetchAll()
{
    if (!m_query)
        return;
    // The visible count is taken before reading, so the newly visible rows are announced as one
    // insertion at the end.
    const int before = int(m_visible.size());
    const int oldRows = int(m_rows.size());
    fetchRows(-1);
    std::vector<int> added;
    for (int i = oldRows; i < int(m_rows.size()); ++i)
        if (passes(m_rows[i]))
            added.push_back(i);
    if (!added.empty()) {
        beginInsertRows(QModelIndex(), before, before + int(added.size()) - 1);
        m_visible.insert(m_visible.end(), added.begin(), added.end());
        endInsertRows();
    }
    // A dataset with no current row gets the first row now.
    if (m_current < 0 && !m_visible.empty())
        setCurrent(0);
    else
        m_eof = m_visible.empty();
}

// Views call this to decide whether reaching the end should call fetchMore; it is true while the
// cursor is still held.
bool Dataset::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query != nullptr;
}

void Dataset::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid() || !m_query)
        return;
    const int oldRows = int(m_rows.size());
    const bool soon = m_lastFetch.isValid() && m_lastFetch.elapsed() < kSoonMs;
    // Three quick calls read up to 256, 512 and 1024 rows; a pause of 250 ms or more goes back to
    // 256.
    m_fetchBatch = soon ? std::min(2 * m_fetchBatch, kMaxFetchBatch) : kFetchBatch;
    QElapsedTimer t;
    t.start();
    // Steps of 256 rows go on until the batch is reached, the result ends, or, after the first
    // step, 100 ms have passed; on a slow server a batch of 1024 may return after 256 rows.
    for (int got = 0; got < m_fetchBatch && m_query && (got == 0 || t.elapsed() < kBatchBudgetMs);)
        got += fetchRows(kFetchBatch);
    // The timer restarts after reading, so "soon" measures the gap between batches, not their
    // reading time.
    m_lastFetch.start();
    std::vector<int> added;
    // New rows are appended in fetch order. With index fields every row is read when the dataset
    // opens or the fields are set, so no unsorted rows arrive here afterwards.
    for (int i = oldRows; i < int(m_rows.size()); ++i)
        if (passes(m_rows[i]))
            added.push_back(i);
    if (!added.empty()) {
        const int before = int(m_visible.size());
        beginInsertRows(QModelIndex(), before, before + int(added.size()) - 1);
        m_visible.insert(m_visible.end(), added.begin(), added.end());
        endInsertRows();
    }
}

bool Dataset::passes(const Record &r) const
{
    // With no filter, every row passes.
    return !m_filter || m_filter(Row(this, &r));
}

void Dataset::rebuildVisible()
{
    // Rebuilt from scratch after any change in row order or membership; callers wrap it in a model
    // reset or removal so views stay consistent.
    m_visible.clear();
    m_visible.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (passes(m_rows[i]))
            m_visible.push_back(i);
}

// --- Navigation -------------------------------------------------------------------------------

Dataset::Record *Dataset::currentRecord() const
{
    // Null when no row is current.
    if (m_current < 0 || m_current >= int(m_visible.size()))
        return nullptr;
    return const_cast<Record *>(&m_rows[m_visible[m_current]]);
}

void Dataset::setCurrent(int row, bool notify)
{
    // The row is clamped into the visible range: -5 becomes 0, and 500 of 120 rows becomes 119.
    // With nothing visible the position is -1.
    m_current = m_visible.empty() ? -1 : std::clamp(row, 0, int(m_visible.size()) - 1);
    // bof is set at the first row and eof only when no row is current; next, last and prior adjust
    // these flags themselves.
    m_bof = m_current <= 0;
    m_eof = m_current < 0;
    // post passes false here and emits currentChanged itself, after its state change.
    if (notify) {
        emit currentChanged(m_current);
        if (afterScroll)
            afterScroll(*this);
    }
}

void Dataset::requireBrowse(const char *what) const
{
    // Only checks that the dataset is open; callers deal with the Edit and Insert states
    // themselves.
    if (!isOpen())
        throw AppError(QStringLiteral("%1: Cannot perform this operation on a closed dataset (%2)")
                           .arg(m_name, QLatin1String(what)));
}

int Dataset::recordCount()
{
    // Reads every remaining row first, so the count covers the whole filtered result, not only the
    // rows read so far.
    fetchAll();
    return int(m_visible.size());
}

bool Dataset::isEmpty()
{
    if (m_visible.empty() && m_query)
        fetchMore();
    return m_visible.empty();
}

bool Dataset::setRecNo(int row)
{
    // A pending edit is posted before moving, as in every navigation method.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // Batches are read until the wanted row exists or the result ends; an out-of-range row returns
    // false and leaves the current row as it was.
    while (row >= int(m_visible.size()) && m_query)
        fetchMore();
    if (row < 0 || row >= int(m_visible.size()))
        return false;
    setCurrent(row);
    return true;
}

bool Dataset::first()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    if (m_visible.empty() && m_query)
        fetchMore();
    setCurrent(0);
    // bof is set even for an empty dataset, where the position becomes -1.
    m_bof = true;
    return m_current >= 0;
}

bool Dataset::last()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The whole result is read, so the last visible row is the real end.
    fetchAll();
    setCurrent(int(m_visible.size()) - 1);
    m_eof = true;
    return m_current >= 0;
}

bool Dataset::next()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // At the last visible row one more batch is read before deciding; if nothing more becomes
    // visible, eof is set and the position stays.
    if (m_current + 1 >= int(m_visible.size()) && m_query)
        fetchMore();
    if (m_current + 1 >= int(m_visible.size())) {
        m_eof = true;
        return false;
    }
    setCurrent(m_current + 1);
    m_bof = false;
    return true;
}

bool Dataset::prior()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // At the first row, or with none, bof is set and nothing moves.
    if (m_current <= 0) {
        m_bof = true;
        return false;
    }
    setCurrent(m_current - 1);
    m_eof = false;
    return true;
}

bool Dataset::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

bool Dataset::locate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    // A closed dataset, or field and value lists of different lengths, finds nothing.
    if (!isOpen() || fields.size() != values.size())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    QVector<int> idx;
    // An unknown field throws rather than failing the search.
    for (const QString &f : fields)
        idx.append(requireField(f));
    const auto matches = [&](const Record &r) {
        for (int k = 0; k < idx.size(); ++k) {
            const QVariant have = cell(r, idx[k]);
            const QVariant &want = values[k];
            // With either option, values compare as text. PartialKey wants the row's text to start
            // with the wanted text ("Smi" finds "Smith"), and CaseInsensitive ignores case. Nulls
            // match only nulls.
            if (options & (LocateOption::CaseInsensitive | LocateOption::PartialKey)) {
                if (have.isNull() || want.isNull()) {
                    if (have.isNull() != want.isNull())
                        return false;
                    continue;
                }
                const Qt::CaseSensitivity cs =
                    options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
                const QString h = have.toString(), w = want.toString();
                if (options.testFlag(LocateOption::PartialKey) ? !h.startsWith(w, cs) : h.compare(w, cs) != 0)
                    return false;
            } else if (!sameValue(have, want, m_numeric.value(idx[k]))) {
                return false;
            }
        }
        return true;
    };
    // Rows are searched in visible order, and more batches are read when the search passes the
    // rows read so far. The first match becomes current; a failed search keeps the position but
    // may have read the whole result.
    for (int i = 0;; ++i) {
        if (i >= int(m_visible.size())) {
            if (!m_query)
                break;
            fetchMore();
            if (i >= int(m_visible.size()))
                break;
        }
        if (matches(m_rows[m_visible[i]])) {
            setCurrent(i);
            return true;
        }
    }
    return false;
}

// --- Fields -----------------------------------------------------------------------------------

int Dataset::fieldIndex(const QString &field) const
{
    // -1 for an unknown field; names match in any case.
    return m_fieldIndex.value(upper(field), -1);
}

int Dataset::requireField(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        throw AppError(QStringLiteral("%1: Field '%2' not found").arg(m_name, field));
    return i;
}

QVariant Dataset::value(const QString &field) const
{
    const int i = requireField(field);
    // While editing or inserting, reads come from the edit buffer, so handlers see values set but
    // not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(i);
    const Record *r = currentRecord();
    // With no current row the value is invalid.
    return r ? cell(*r, i) : QVariant();
}

QVariant Dataset::oldValue(const QString &field) const
{
    // Ignores the edit buffer: this is the value before the row's pending change, or the current
    // value when none is pending.
    const int i = requireField(field);
    const Record *r = currentRecord();
    if (!r)
        return QVariant();
    return originalCell(*r, i);
}

bool Dataset::isNull(const QString &field) const
{
    return value(field).isNull();
}

QString Dataset::asString(const QString &field) const
{
    return value(field).toString();
}

int Dataset::asInt(const QString &field) const
{
    const QVariant v = value(field);
    // Decimal text goes through Decimal and a double and is truncated toward zero, so "12.75"
    // gives 12 and "-3.5" gives -3; QVariant::toInt on "12.75" would give 0.
    if (v.typeId() == QMetaType::QString)
        return int(Decimal::fromString(v.toString()).toDouble());
    return v.toInt();
}

double Dataset::asDouble(const QString &field) const
{
    return value(field).toDouble();
}

Decimal Dataset::asDecimal(const QString &field) const
{
    return Decimal::fromVariant(value(field));
}

void Dataset::setValue(const QString &field, const QVariant &value)
{
    // Only the edit buffer is written, and post carries it into the row; an unknown field throws.
    if (m_state != State::Edit && m_state != State::Insert)
        throw AppError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_name));
    m_buffer[requireField(field)] = value;
}

QString Dataset::displayText(const QString &field) const
{
    // Uses the same field format as the grid's display role.
    return formatValue(value(field), m_formats.value(upper(field)));
}

// --- Editing ----------------------------------------------------------------------------------

void Dataset::edit()
{
    requireBrowse("edit");
    // Already editing or inserting: the buffer is kept as it is.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    const Record *r = currentRecord();
    // With no current row, edit starts an insert instead.
    if (!r) {
        insert();
        return;
    }
    // The buffer is a copy, so cancel only has to drop it.
    m_buffer = rowValues(*r);
    m_state = State::Edit;
    emit stateChanged(m_state);
}

void Dataset::insert()
{
    requireBrowse("insert");
    // A pending edit is posted before the new buffer replaces it.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_buffer = QVector<QVariant>(m_fields.size());
    // The current visible row is remembered so that, without index fields, post places the new
    // record before it.
    m_insertAt = m_current < 0 ? -1 : m_current;
    m_state = State::Insert;
    emit stateChanged(m_state);
    if (!m_generatedField.isEmpty() && hasField(m_generatedField))
        m_buffer[fieldIndex(m_generatedField)] = --m_tempKey;
    // Runs after the state is Insert, so the handler can set default values with setValue.
    if (onNewRecord)
        onNewRecord(*this);
}

void Dataset::append()
{
    requireBrowse("append");
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // The whole result is read so the new row, placed at the end, follows every row.
    fetchAll();
    m_buffer = QVector<QVariant>(m_fields.size());
    m_insertAt = -1;
    m_state = State::Insert;
    emit stateChanged(m_state);
    if (!m_generatedField.isEmpty() && hasField(m_generatedField))
        m_buffer[fieldIndex(m_generatedField)] = --m_tempKey;
    if (onNewRecord)
        onNewRecord(*this);
}

bool Dataset::post()
{
    // Outside Edit and Insert there is nothing to post, and that counts as success.
    if (m_state != State::Edit && m_state != State::Insert)
        return true;
    if (beforePost) {
        try {
            // beforePost refuses by throwing AbortOperation; the edit state and buffer stay as
            // they were and post returns false.
            beforePost(*this);
        } catch (const AbortOperation &) {
            return false;
        }
        // A handler may have cancelled the edit itself.
        if (m_state != State::Edit && m_state != State::Insert)
            return false;
    }
    // Each post takes the next sequence number, and applyUpdates writes changes in this order.
    const quint64 seq = ++m_changeCounter;
    if (m_state == State::Edit) {
        Change &c = changeOf(*currentRecord());
        // Originals are captured only at the first post. Repeated posts to one row still compare
        // with, and locate by, the values read from the database.
        if (c.status == Status::Unchanged) {
            c.original = c.values;
            c.status = Status::Modified;
        }
        c.values = m_buffer;
        // A row keeps the sequence of its first change, so later edits do not move it behind rows
        // changed since.
        if (c.changeSeq == 0)
            c.changeSeq = seq;
        const int row = m_current;
        m_state = State::Browse;
        // With index fields the edited row may change place, so the model is reset and re-sorted;
        // current follows the change record by address.
        if (!m_indexFields.isEmpty()) {
            beginResetModel();
            const Change *keep = &c; // rows move when sorted; their change stays where it is
            sortRows();
            rebuildVisible();
            endResetModel();
            for (int i = 0; i < int(m_visible.size()); ++i)
                if (m_rows[m_visible[i]].change.get() == keep)
                    setCurrent(i, false);
        } else {
            // Without index fields only the edited row's cells are announced.
            emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
        }
    } else {
        Record r;
        r.change = std::make_unique<Change>();
        r.change->values = m_buffer;
        r.change->status = Status::Inserted;
        r.change->changeSeq = seq;
        const Change *added = r.change.get();
        int rowPos; // position in m_rows
        // Sorted: placed after rows with equal keys. Otherwise it goes before the row that was
        // current when the insert began, or at the end.
        if (!m_indexFields.isEmpty())
            rowPos = sortedPosition(r);
        else if (m_insertAt >= 0 && m_insertAt < int(m_visible.size()))
            rowPos = m_visible[m_insertAt];
        else
            rowPos = int(m_rows.size());
        beginResetModel();
        m_rows.insert(m_rows.begin() + rowPos, std::move(r));
        rebuildVisible();
        endResetModel();
        m_state = State::Browse;
        int visiblePos = -1;
        for (int i = 0; i < int(m_visible.size()); ++i)
            if (m_rows[m_visible[i]].change.get() == added)
                visiblePos = i;
        // When the filter hides the new row, the position stays where it was, clamped to the new
        // range.
        setCurrent(visiblePos >= 0 ? visiblePos : m_current, false);
    }
    m_buffer.clear();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
    // Without caching, the change is written now. On failure every pending change in the dataset
    // is reverted and a DbError leaves post.
    if (!m_cached)
        writeAtOnce();
    // afterPost runs only once the row is posted and, without caching, written.
    if (afterPost)
        afterPost(*this);
    return true;
}

void Dataset::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // An insert never reached the row list, so dropping the buffer undoes it fully.
    m_buffer.clear();
    m_state = State::Browse;
    emit stateChanged(m_state);
}

void Dataset::deleteRecord()
{
    requireBrowse("delete");
    // Deleting during an insert just abandons the new row.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // An edit in progress is discarded before the row is deleted.
    if (m_state == State::Edit)
        cancel();
    if (!currentRecord())
        throw AppError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(m_name));
    if (beforeDelete) {
        try {
            beforeDelete(*this);
        } catch (const AbortOperation &) {
            return;
        }
    }
    const int row = m_current;
    const int rowPos = m_visible[row];
    // The record is moved out before the erase, so its change record survives to be written.
    Record r = std::move(m_rows[rowPos]);
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + rowPos);
    rebuildVisible();
    endRemoveRows();
    // A row inserted and deleted before it was written leaves nothing to write.
    if (statusOf(r) != Status::Inserted) {
        Change &c = changeOf(r);
        // A row not yet modified takes its current values as originals, which the delete's Where
        // clause uses; a modified row keeps the originals from its first post.
        if (c.status == Status::Unchanged)
            c.original = c.values;
        c.status = Status::Deleted;
        // The delete takes a new sequence number and replaces any pending modify, so only the
        // delete is written, after changes made before it.
        c.changeSeq = ++m_changeCounter;
        m_deleted.push_back(std::move(r));
    }
    // The row that took its place becomes current, or the new last row.
    setCurrent(std::min(row, int(m_visible.size()) - 1));
    if (!m_cached)
        writeAtOnce();
    if (afterDelete)
        afterDelete(*this);
}

void Dataset::writeAtOnce()
{
    // The write runs inside Db::writeStep. If any change fails, every pending change in this
    // dataset is reverted, and the error texts, joined by newlines, are thrown.
    Db::writeStep([this] {
        if (applyUpdates() > 0) {
            const QString why = m_applyErrors.join(QLatin1Char('\n'));
            cancelUpdates();
            throw DbError(why);
        }
    });
    // Reached only when the step succeeded; the written values then become the rows' new baseline.
    commitUpdates();
}

// --- The cache --------------------------------------------------------------------------------

bool Dataset::hasCachedChanges() const
{
    return changeCount() > 0;
}

int Dataset::changeCount() const
{
    // Counts pending deletions and every row whose status is not Unchanged.
    int n = int(m_deleted.size());
    for (const Record &r : m_rows)
        if (statusOf(r) != Status::Unchanged)
            ++n;
    return n;
}

QStringList Dataset::tableColumns() const
{
    // Columns of the update table, read once per table and process.
    static QHash<QString, QStringList> cache;
    // The cache is shared by every dataset. A table for which no columns come back is not cached,
    // so it is asked again next time.
    const QString key = upper(m_updateTable);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    // The name is passed upper-cased to match how Firebird's system tables hold unquoted names,
    // and padded names are trimmed.
    QSqlQuery q = Db::exec(QStringLiteral("Select Trim(RDB$FIELD_NAME) From RDB$RELATION_FIELDS "
                                          "Where RDB$RELATION_NAME = :T Order By RDB$FIELD_POSITION"),
                           {{QStringLiteral("T"), key}});
    QStringList cols;
    while (q.next())
        cols.append(q.value(0).toString().trimmed());
    if (!cols.isEmpty())
        cache.insert(key, cols);
    return cols;
}

QVariantList Dataset::keyValues(const Record &r) const
{
    // Original values are used, so a key edited but not yet written still names the row as stored;
    // key fields missing from the result are skipped.
    QVariantList out;
    for (const QString &k : m_keyFields) {
        const int i = fieldIndex(k);
        if (i >= 0)
            out.append(originalCell(r, i));
    }
    return out;
}

void Dataset::bindFor(QSqlQuery &q, const QString &sql, const Record &r) const
{
    // Named parameters follow a convention. :OLD_X takes field X's original value and :X its
    // current value. :NEW_X falls back to X when no field is named NEW_X, and unknown names bind
    // null.
    static const QRegularExpression paramRe(QStringLiteral(":([A-Za-z_][A-Za-z0-9_$]*)"));
    // Parameters inside quoted literals are not parameters.
    QString stripped = sql;
    static const QRegularExpression literalRe(QStringLiteral("'(?:[^']|'')*'"));
    // Quoted literals are replaced with '' first, so text such as 'Note:Sent' does not yield a
    // parameter named Sent.
    stripped.replace(literalRe, QStringLiteral("''"));
    auto it = paramRe.globalMatch(stripped);
    QSet<QString> seen;
    while (it.hasNext()) {
        const QString name = it.next().captured(1);
        // Each name is bound once, in the spelling first met, however often and in whatever case
        // it appears.
        if (seen.contains(upper(name)))
            continue;
        seen.insert(upper(name));
        QVariant v;
        const QString u = upper(name);
        if (u.startsWith(QLatin1String("OLD_"))) {
            const int i = fieldIndex(name.mid(4));
            v = i < 0 ? QVariant() : originalCell(r, i);
        } else {
            int i = fieldIndex(name);
            if (i < 0 && u.startsWith(QLatin1String("NEW_")))
                i = fieldIndex(name.mid(4));
            v = i < 0 ? QVariant() : cell(r, i);
        }
        q.bindValue(QLatin1Char(':') + name, v);
    }
}

void Dataset::applyOne(const Record &rec)
{
    Change &r = *rec.change;
    QString sql;
    // Custom SQL for the row's status is used first; otherwise a statement is built against
    // m_updateTable.
    if (r.status == Status::Inserted && !m_insertSql.isEmpty())
        sql = m_insertSql;
    else if (r.status == Status::Modified && !m_modifySql.isEmpty())
        sql = m_modifySql;
    else if (r.status == Status::Deleted && !m_deleteSql.isEmpty())
        sql = m_deleteSql;

    QSqlQuery q(Db::connection());
    if (sql.isEmpty()) {
        if (m_updateTable.isEmpty())
            throw AppError(QStringLiteral("%1: no table to write changes to").arg(m_name));
        const QStringList cols = tableColumns();
        QStringList set, names, where;
        QVariantList setValues, whereValues;
        // Only table columns that the query also returns are written.
        for (const QString &c : cols) {
            const int i = fieldIndex(c);
            if (i < 0)
                continue;
            if (r.status == Status::Inserted) {
                // Empty and temporary generated keys are left to the database.
                if (r.values[i].isNull() && m_keyFields.contains(c, Qt::CaseInsensitive))
                    continue;
                // The generated field is left out of every generated insert, even when it holds a
                // real value.
                if (c.compare(m_generatedField, Qt::CaseInsensitive) == 0)
                    continue;
                names.append(c);
                setValues.append(r.values[i]);
            } else if (r.status == Status::Modified) {
                // A modify sets only the columns whose value differs from the original; numeric
                // columns compare by value rather than by text.
                if (!sameValue(r.values[i], r.original.value(i), m_numeric.value(i))) {
                    set.append(c + QStringLiteral(" = ?"));
                    setValues.append(r.values[i]);
                }
            }
        }
        for (const QString &k : m_keyFields) {
            const int i = fieldIndex(k);
            if (i < 0)
                throw AppError(QStringLiteral("%1: key field '%2' not found").arg(m_name, k));
            // The Where clause uses the key as read, or the current value when there is no
            // original. A null key becomes Is Null and takes no parameter.
            const QVariant old = r.original.isEmpty() ? r.values[i] : r.original[i];
            if (old.isNull()) {
                where.append(k + QStringLiteral(" Is Null"));
            } else {
                where.append(k + QStringLiteral(" = ?"));
                whereValues.append(old);
            }
        }
        if (r.status == Status::Inserted) {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks.append(QStringLiteral("?"));
            sql = QStringLiteral("Insert Into %1 (%2) Values (%3)")
                      .arg(m_updateTable, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            // The generated key comes back with the insert, so the row need not be read again.
            if (!m_generatedField.isEmpty() && hasField(m_generatedField) && cols.contains(m_generatedField, Qt::CaseInsensitive))
                sql += QStringLiteral(" Returning ") + m_generatedField;
        } else if (r.status == Status::Modified) {
            // A modify that changed nothing runs no statement and counts as written.
            if (set.isEmpty())
                return;
            sql = QStringLiteral("Update %1 Set %2 Where %3")
                      .arg(m_updateTable, set.join(QStringLiteral(", ")), where.join(QStringLiteral(" And ")));
        } else {
            sql = QStringLiteral("Delete From %1 Where %2").arg(m_updateTable, where.join(QStringLiteral(" And ")));
        }
        if (!q.prepare(sql))
            Db::raise(q.lastError());
        // Positional markers are bound in order: Set or Values first, then the Where values.
        int pos = 0;
        for (const QVariant &v : setValues)
            q.bindValue(pos++, v);
        // An insert has no Where clause, so only its column values are bound.
        if (r.status != Status::Inserted)
            for (const QVariant &v : whereValues)
                q.bindValue(pos++, v);
    } else {
        if (!q.prepare(sql))
            Db::raise(q.lastError());
        // Custom statements are bound by name through the parameter convention of bindFor.
        bindFor(q, sql, rec);
    }
    if (!q.exec())
        Db::raise(q.lastError());
    r.generated = QVariant();
    // With Returning, the insert gives a one-row result holding the new key, which commitUpdates
    // later copies into the row.
    if (r.status == Status::Inserted && q.isSelect() && q.next())
        r.generated = q.value(0);
    // An update or delete that matched nothing did not write the row.
    if (r.status != Status::Inserted && q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("%1: Record not found or changed by another user").arg(m_name));
}

int Dataset::applyUpdates(int maxErrors)
{
    const Db::BusyScope busy;
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    // This pass's error texts are collected for writeAtOnce's message.
    m_applyErrors.clear();
    std::vector<const Record *> changes;
    // Deleted and changed rows are written together in the order the changes were made, so a
    // delete followed by an insert of the same key runs in that order.
    for (const Record &r : m_deleted)
        changes.push_back(&r);
    for (const Record &r : m_rows)
        if (statusOf(r) != Status::Unchanged)
            changes.push_back(&r);
    std::sort(changes.begin(), changes.end(),
              [](const Record *a, const Record *b) { return a->change->changeSeq < b->change->changeSeq; });
    int errors = 0;
    for (const Record *r : changes) {
        try {
            applyOne(*r);
        } catch (const AppError &e) {
            ++errors;
            m_applyErrors.append(e.message());
            // A negative maxErrors tries every change; otherwise the pass stops after maxErrors +
            // 1 failures. Changes that succeeded stay written, and nothing is marked written until
            // commitUpdates.
            if (maxErrors >= 0 && errors > maxErrors)
                break;
        }
    }
    return errors;
}

void Dataset::commitUpdates()
{
    // Makes every pending change the new baseline: deletions are forgotten and statuses return to
    // Unchanged. Nothing here checks that applyUpdates succeeded.
    m_deleted.clear();
    const int gen = m_generatedField.isEmpty() ? -1 : fieldIndex(m_generatedField);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        Change *r = m_rows[i].change.get();
        if (!r)
            continue;
        // Only an insert that got a key back updates its generated column, and only a visible row
        // is repainted.
        if (r->status == Status::Inserted && gen >= 0 && r->generated.isValid()) {
            r->values[gen] = r->generated;
            const auto pos = std::find(m_visible.begin(), m_visible.end(), i);
            if (pos != m_visible.end()) {
                const int row = int(pos - m_visible.begin());
                emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
            }
        }
        r->generated = QVariant();
        r->status = Status::Unchanged;
        // Clearing the originals makes originalCell fall back to the current values.
        r->original.clear();
        r->changeSeq = 0;
    }
}

void Dataset::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    beginResetModel();
    std::vector<Record> kept;
    kept.reserve(m_rows.size() + m_deleted.size());
    for (Record &r : m_rows) {
        // Inserted rows are dropped.
        if (statusOf(r) == Status::Inserted)
            continue;
        // Modified rows get their original values back.
        if (statusOf(r) == Status::Modified) {
            Change &c = *r.change;
            c.values = c.original;
            c.original.clear();
            c.status = Status::Unchanged;
            c.changeSeq = 0;
        }
        kept.push_back(std::move(r));
    }
    for (Record &r : m_deleted) {
        // Deleted rows return with their originals.
        Change &c = *r.change;
        c.values = c.original;
        c.original.clear();
        c.status = Status::Unchanged;
        c.changeSeq = 0;
        kept.push_back(std::move(r));
    }
    m_deleted.clear();
    m_rows = std::move(kept);
    // Deleted rows go back where they were read.
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [](const Record &a, const Record &b) { return a.ordinal < b.ordinal; });
    // With index fields, the fetch order is then re-sorted; the stable sort keeps fetch order
    // among equal keys.
    sortRows();
    rebuildVisible();
    endResetModel();
    // The position is kept where possible and clamped to the new range, or -1 when nothing is
    // visible.
    setCurrent(std::min(std::max(m_current, 0), int(m_visible.size()) - 1));
}

// --- Order and filter -------------------------------------------------------------------------

bool Dataset::lessByIndex(const Record &a, const Record &b) const
{
    // Compares field by field in index order and skips unknown field names. Rows equal in every
    // field are not less, so stable sorts keep fetch order.
    for (const QString &f : m_indexFields) {
        const int i = fieldIndex(f);
        if (i < 0)
            continue;
        const int c = compareValues(cell(a, i), cell(b, i), m_numeric.value(i));
        if (c != 0)
            return c < 0;
    }
    return false;
}

void Dataset::sortRows()
{
    if (m_indexFields.isEmpty())
        return;
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const Record &a, const Record &b) { return lessByIndex(a, b); });
}

int Dataset::sortedPosition(const Record &r) const
{
    // Binary search expects m_rows in index order, which sortRows establishes whenever index
    // fields are set.
    auto it = std::upper_bound(m_rows.begin(), m_rows.end(), r,
                               [this](const Record &x, const Record &y) { return lessByIndex(x, y); });
    return int(it - m_rows.begin());
}

void Dataset::setFilter(Filter filter)
{
    // A pending edit is posted first, so it is filtered with its new values.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    m_filter = std::move(filter);
    // On a closed dataset the filter is only stored; open applies it.
    if (!isOpen())
        return;
    beginResetModel();
    rebuildVisible();
    endResetModel();
    // After a new filter the first visible row becomes current.
    setCurrent(0);
}

// --- Columns ----------------------------------------------------------------------------------

void Dataset::setVisibleFields(const QStringList &fields)
{
    beginResetModel();
    // An empty list shows every field in query order; otherwise the columns are these names, in
    // this order.
    m_visibleFields = fields;
    endResetModel();
}

void Dataset::setColumnTitle(const QString &field, const QString &title)
{
    m_titles.insert(upper(field), title);
    // Only a column that is shown triggers a header repaint.
    const int c = columnOfField(field);
    if (c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

void Dataset::setDisplayFormat(const QString &field, const QString &format)
{
    m_formats.insert(upper(field), format);
}

void Dataset::setReadOnly(const QString &field, bool readOnly)
{
    m_readOnly.insert(upper(field), readOnly);
}

int Dataset::columnOfField(const QString &field) const
{
    // -1 when the field is not among the shown columns.
    if (m_visibleFields.isEmpty())
        return fieldIndex(field);
    for (int i = 0; i < m_visibleFields.size(); ++i)
        if (m_visibleFields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Dataset::fieldOfColumn(int column) const
{
    // Out-of-range columns give an empty name, which fieldIndex then fails to find.
    if (m_visibleFields.isEmpty())
        return m_fields.value(column);
    return m_visibleFields.value(column);
}

QString Dataset::formatValue(const QVariant &value, const QString &format)
{
    // Null or invalid values show as empty text.
    if (value.isNull() || !value.isValid())
        return QString();
    if (format.isEmpty()) {
        // Without a format, dates use the locale's short form and other values their plain text.
        if (value.typeId() == QMetaType::QDate)
            return QLocale().toString(value.toDate(), QLocale::ShortFormat);
        if (value.typeId() == QMetaType::QDateTime)
            return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
        return value.toString();
    }
    // Number formats of the "#,##0.000" kind: decimals after the point, grouping with a comma;
    // anything around the digits ("0.00%", "'$'#,##0.00") is printed as it stands.
    static const QRegularExpression numberRe(QStringLiteral("[#0,.]"));
    // The number pattern is the first run of #, 0, comma and point. Text before and after it is
    // kept without quote marks, so "'$'#,##0.00" gives prefix "$" and pattern "#,##0.00".
    const int begin = int(format.indexOf(numberRe));
    if (begin < 0)
        return value.toString();
    int end = begin;
    while (end < format.size() && QStringLiteral("#0,.").contains(format[end]))
        ++end;
    const auto literal = [](QString s) {
        s.remove(QLatin1Char('\''));
        s.remove(QLatin1Char('"'));
        return s;
    };
    const QString prefix = literal(format.left(begin));
    const QString suffix = literal(format.mid(end));
    const QString pattern = format.mid(begin, end - begin);
    const int point = pattern.indexOf(QLatin1Char('.'));
    int decimals = 0;
    // Decimals count the 0 or # characters right after the point: "0.0#" gives 2.
    if (point >= 0)
        for (int i = point + 1; i < pattern.size() && (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#')); ++i)
            ++decimals;
    // Grouping is on when a comma comes before the point, as in "#,##0.00".
    const bool grouping = pattern.left(point < 0 ? pattern.size() : point).contains(QLatin1Char(','));
    QString digits;
    // Doubles are rounded by QString::number. Other values are parsed as Decimal text, and text
    // that is no number is shown unformatted.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        digits = QString::number(value.toDouble(), 'f', decimals);
    } else {
        bool ok = false;
        const Decimal d = Decimal::fromString(value.toString(), &ok);
        if (!ok)
            return value.toString();
        digits = d.toString(decimals);
    }
    const QLocale loc;
    QString intPart = digits, fracPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    const bool negative = intPart.startsWith(QLatin1Char('-'));
    if (negative)
        intPart.remove(0, 1);
    if (grouping) {
        // Separators go every three digits from the right, after the sign is removed: "1234567"
        // becomes "1,234,567" with a comma separator.
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, loc.groupSeparator());
    }
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += loc.decimalPoint() + fracPart;
    // Digits are produced with "." and rebuilt with the locale's decimal point and minus sign.
    if (negative)
        out.prepend(loc.negativeSign());
    return prefix + out + suffix;
}

// --- Model ------------------------------------------------------------------------------------

int Dataset::rowCount(const QModelIndex &parent) const
{
    // Counts only rows read so far that pass the filter; views grow it through fetchMore.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_visibleFields.isEmpty() ? int(m_fields.size()) : int(m_visibleFields.size());
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    // A view asks for many roles of each cell it paints; only these three have anything.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return QVariant();
    if (!index.isValid() || index.row() >= int(m_visible.size()))
        return QVariant();
    const QString field = fieldOfColumn(index.column());
    const int fi = fieldIndex(field);
    if (fi < 0)
        return QVariant();
    // The row being edited shows the buffer, so a grid reflects unposted input. An inserted row is
    // not in the list until posted, so Insert shows nothing new.
    const bool editingThis = (m_state == State::Edit) && index.row() == m_current;
    const QVariant v = editingThis ? m_buffer.value(fi) : cell(m_rows[m_visible[index.row()]], fi);
    switch (role) {
    case Qt::DisplayRole:
        return formatValue(v, m_formats.value(upper(field)));
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        // A field is right-aligned when it has a display format or holds a binary number; decimal
        // text without a format keeps the default alignment.
        const bool numeric = !m_formats.value(upper(field)).isEmpty() || v.typeId() == QMetaType::Int ||
                             v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant Dataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString field = fieldOfColumn(section);
    // FieldNameRole gives the underlying field name, whatever the title.
    if (role == FieldNameRole)
        return field;
    // The title falls back to the field name.
    if (role == Qt::DisplayRole)
        return m_titles.value(upper(field), field);
    return QVariant();
}

Qt::ItemFlags Dataset::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Every valid cell is editable unless its field is marked read-only.
    if (index.isValid() && !m_readOnly.value(upper(fieldOfColumn(index.column())), false))
        f |= Qt::ItemIsEditable;
    return f;
}

bool Dataset::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    if (m_readOnly.value(upper(fieldOfColumn(index.column())), false))
        return false;
    // A grid edit moves to the row, edits, sets and posts in one go. A failed move or a refused
    // post returns false, and without caching the write happens inside post.
    if (m_current != index.row() && !setRecNo(index.row()))
        return false;
    edit();
    setValue(fieldOfColumn(index.column()), value);
    return post();
}
