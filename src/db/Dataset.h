#pragma once

#include "AppError.h"
#include "Decimal.h"
#include "PackedRows.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Thrown from an event handler (before post, before delete) to stop the operation silently.
class AbortOperation : public std::exception
{
public:
    const char *what() const noexcept override { return "operation aborted"; }
};

// A query on the shared connection with a current row, an edit buffer and a cache of posted
// changes. Rows are fetched as views ask for them, so a catalogue of 200,000 parts is never read
// whole for one screen. Posted inserts, edits and deletes stay in the cache until
// `applyUpdates` writes them with the table's own statements (or custom ones) keyed by the old
// key values; `commitUpdates` then drops them from the cache. The dataset is also the table
// model its grid shows.
class Dataset : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int FieldNameRole = Qt::UserRole + 1;

    enum class State { Inactive, Browse, Edit, Insert };
    enum class LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

private:
    struct Record;

public:
    // One fetched row as the filter and callers see it.
    class Row
    {
    public:
        Row(const Dataset *ds, const Record *record) : m_ds(ds), m_record(record) {}
        QVariant value(const QString &field) const;

    private:
        const Dataset *m_ds;
        const Record *m_record;
    };
    using Filter = std::function<bool(const Row &)>;
    using Event = std::function<void(Dataset &)>;

    explicit Dataset(QString name, QObject *parent = nullptr);
    ~Dataset() override;

    // The component name, used in messages ("Unable to Post qryPlan Updates...").
    const QString &name() const { return m_name; }

    // --- Statement and parameters --------------------------------------------------------
    void setSql(const QString &sql);
    const QString &sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;
    void clearParams() { m_params.clear(); }

    // Where posted rows are written: the table and its key fields (default "ID").
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    const QString &updateTable() const { return m_updateTable; }
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }
    // A key the database generates: new rows carry a temporary negative value until the
    // dataset is re-read, and the insert leaves the field to the database.
    void setGeneratedField(const QString &field) { m_generatedField = field; }
    // Custom statements for applying changes. Parameters :NEW_<field> and :<field> take the
    // posted value, :OLD_<field> the value as read.
    void setInsertSql(const QString &sql) { m_insertSql = sql; }
    void setModifySql(const QString &sql) { m_modifySql = sql; }
    void setDeleteSql(const QString &sql) { m_deleteSql = sql; }
    // Without cached updates a post or delete is written and committed at once.
    void setCachedUpdates(bool cached) { m_cached = cached; }
    bool cachedUpdates() const { return m_cached; }
    // Client-side order, kept as rows are posted (fetches every row).
    void setIndexFieldNames(const QStringList &fields);

    // --- Opening --------------------------------------------------------------------------
    void open();  // throws DbError
    void close(); // drops unapplied changes: callers write them first (CommitCache)
    bool isOpen() const { return m_state != State::Inactive; }
    bool active() const { return isOpen(); }
    // Re-reads the rows, keeping the current row by its key where it still exists.
    void refresh();
    void fetchAll();

    // --- Navigation over the visible rows -------------------------------------------------
    int recordCount(); // fetches every row
    bool isEmpty();
    int recNo() const { return m_current; } // -1 when there is no row
    bool setRecNo(int row);
    bool first();
    bool last();
    bool next();  // false (and eof) at the end
    bool prior(); // false (and bof) at the start
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options = {});

    // --- Fields of the current row (the edit buffer while editing) -------------------------
    const QStringList &fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const; // -1 when missing
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }
    QVariant value(const QString &field) const;
    QVariant oldValue(const QString &field) const;
    bool isNull(const QString &field) const;
    QString asString(const QString &field) const;
    int asInt(const QString &field) const;
    double asDouble(const QString &field) const;
    Decimal asDecimal(const QString &field) const;
    // Only while editing or inserting.
    void setValue(const QString &field, const QVariant &value);
    // The current row's value as the grid shows it.
    QString displayText(const QString &field) const;

    // --- Editing ---------------------------------------------------------------------------
    State state() const { return m_state; }
    void edit();
    void insert(); // before the current row
    void append(); // at the end
    // Runs before-post, stores the row in the cache, runs after-post. Returns false when a
    // before-post handler aborted. A non-cached dataset writes and commits at once.
    bool post();
    void cancel();
    void deleteRecord();

    // --- The cache of posted changes --------------------------------------------------------
    bool hasCachedChanges() const;
    int changeCount() const;
    // Writes every cached change in the order posted; returns the number of rows that failed
    // (their messages in lastApplyErrors). The cache itself is left as it is.
    int applyUpdates(int maxErrors = -1);
    const QStringList &lastApplyErrors() const { return m_applyErrors; }
    // The changes are in the database: forget them. Inserted rows take the keys the database
    // generated for them.
    void commitUpdates();
    // Puts every row back as it was read.
    void cancelUpdates();

    // --- Filter -----------------------------------------------------------------------------
    void setFilter(Filter filter);
    void clearFilter() { setFilter(Filter()); }
    bool filtered() const { return bool(m_filter); }

    // --- Columns as the grid shows them -----------------------------------------------------
    void setVisibleFields(const QStringList &fields); // empty: every field
    void setColumnTitle(const QString &field, const QString &title);
    void setDisplayFormat(const QString &field, const QString &format); // "0.000", "#,##0.00"
    void setReadOnly(const QString &field, bool readOnly = true);
    int columnOfField(const QString &field) const;
    QString fieldOfColumn(int column) const;
    static QString formatValue(const QVariant &value, const QString &format);

    // --- Events the data modules hook -------------------------------------------------------
    Event beforePost;
    Event afterPost;
    Event beforeDelete;
    Event afterDelete;
    Event onNewRecord;
    Event afterScroll;
    Event afterOpen;
    Event beforeClose;

    // --- QAbstractTableModel ----------------------------------------------------------------
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

signals:
    // The current row moved (or the rows changed under it).
    void currentChanged(int row);
    void stateChanged(Dataset::State state);

private:
    enum class Status { Unchanged, Inserted, Modified, Deleted };
    // A row's values in memory, once it has been posted (or read back for an edit).
    struct Change {
        QVector<QVariant> values;
        QVector<QVariant> original; // as read or last written; empty for an inserted row
        Status status = Status::Unchanged;
        quint64 changeSeq = 0; // order in which changes were posted
        QVariant generated;    // the key the database gave an inserted row, until committed
    };
    // A row as read stays packed; most rows of a long list are never changed.
    struct Record {
        const uchar *packed = nullptr; // the row as read, in m_packed; null for an inserted row
        std::unique_ptr<Change> change;
        quint64 ordinal = 0; // order in which the row was read
    };

    QVariant cell(const Record &r, int field) const;
    QVariant originalCell(const Record &r, int field) const;
    QVector<QVariant> rowValues(const Record &r) const;
    Change &changeOf(Record &r) const;
    static Status statusOf(const Record &r) { return r.change ? r.change->status : Status::Unchanged; }

    Record *currentRecord() const;
    int fetchRows(int count); // returns rows added
    void finishFetch();
    bool passes(const Record &r) const;
    void rebuildVisible();
    void setCurrent(int row, bool notify = true);
    void requireBrowse(const char *what) const;
    int requireField(const QString &field) const;
    void sortRows();
    int sortedPosition(const Record &r) const;
    bool lessByIndex(const Record &a, const Record &b) const;
    QStringList tableColumns() const;
    void applyOne(const Record &r);
    void bindFor(QSqlQuery &q, const QString &sql, const Record &r) const;
    QVariantList keyValues(const Record &r) const;
    void writeAtOnce();

    // The columns of a statement as the driver describes them.
    struct Layout {
        QStringList fields;
        QVector<bool> numeric;
        QHash<QString, int> fieldIndex;
    };

    QString m_name;
    QString m_sql;
    QHash<QString, Layout> m_layouts; // by database and statement text
    QVariantMap m_params;
    QString m_updateTable;
    QStringList m_keyFields{QStringLiteral("ID")};
    QString m_generatedField;
    qint64 m_tempKey = 0;
    QString m_insertSql, m_modifySql, m_deleteSql;
    bool m_cached = true;
    QStringList m_indexFields;

    State m_state = State::Inactive;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    QVector<bool> m_numeric;          // the database declares the field numeric
    std::unique_ptr<QSqlQuery> m_query; // while rows remain to fetch
    PackedRows m_packed;                // the values of the rows as read
    std::vector<Record> m_rows;         // every fetched row that is not deleted
    std::vector<Record> m_deleted;      // deleted rows whose deletion is not yet written
    std::vector<int> m_visible;         // indexes into m_rows that pass the filter
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    quint64 m_changeCounter = 0;
    quint64 m_fetched = 0;
    int m_fetchBatch = 0;
    QElapsedTimer m_lastFetch; // when the last batch came in

    QVector<QVariant> m_buffer; // edit buffer
    int m_insertAt = -1;        // visible position for an insert; -1 = append

    Filter m_filter;
    QStringList m_visibleFields;
    QHash<QString, QString> m_titles;
    QHash<QString, QString> m_formats;
    QHash<QString, bool> m_readOnly;
    QStringList m_applyErrors;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dataset::LocateOptions)
