#pragma once

#include "Dataset.h"

#include <QObject>
#include <QString>

// The supplier list and its rules: the reserved supplier 1 "Unspecified", new suppliers numbered
// the highest so far plus one, the contact composed from title and names, and the delete that
// hands the supplier's estimate items and preferred parts back to supplier 1. Every posted change
// is written at once.
class TDataModuleSupplier : public QObject
{
    Q_OBJECT
public:
    // "Search By", in the order of its choices.
    enum SearchBy { byName = 0, byContact = 1, byTown = 2, byPostCode = 3, byPhone = 4 };

    explicit TDataModuleSupplier(QObject *parent = nullptr);
    // Posts a row being edited and writes what is pending; a refusal is shown, not thrown.
    ~TDataModuleSupplier() override;

    // All columns of SUPPLIER; the statement is the search's (SetSQL), by NAME at first.
    Dataset qrySupplier{QStringLiteral("qrySupplier")};

    // Inserts the reserved supplier 1 when there is no row with ID 1 (a refusal is ignored).
    static void EnsureReservedSupplier();
    // The highest ID plus one.
    static int NextSupplierID();
    // TITLE, FIRST_NAME and LAST_NAME joined by single spaces, cut to the column's 25 characters.
    static QString ComposeContact(const QString &title, const QString &firstName, const QString &lastName);

    // The search statement: all suppliers, or those whose chosen column starts with (indexed)
    // or contains the text, in the order of that column. The text only travels as :SearchText.
    static QString SearchSql(int searchBy, bool indexed, bool hasText);
    // Reopens the list with the search (SetSQL and doSearch in one).
    void Search(const QString &text, int searchBy, bool indexed);

    // Posts a row being edited and writes every pending change; throws DbError when refused
    // (the changes stay pending).
    void WritePending();
    // What closing does: post, write, and on a refusal ask "Unable to Post qrySupplier Updates.
    // Cancel Entry?". Returns false when changes are left unwritten (the user kept them).
    bool CommitCache();

    // The UpdateSupplier statements.
    static QString supplierInsertSql();
    static QString supplierModifySql();
    static QString supplierDeleteSql();

signals:
    // A supplier was written that the list's search does not show (its grid cannot stay on it).
    void postedRowHidden(int id);

private:
    void newRecord(Dataset &ds);
    void beforePost(Dataset &ds);
    void afterPost(Dataset &ds);
    void beforeDelete(Dataset &ds);
    void afterDelete(Dataset &ds);
    bool renumberNewSupplier();
    void write();

    // A delete the user agreed to, done with the row's removal in one transaction.
    struct TPendingDelete {
        int id = 0;
        bool moveItems = false;
        bool moveParts = false;
    };
    TPendingDelete FDelete;
    // The number the row being inserted took; 0 when none waits to be written.
    int FNewID = 0;
    bool FQuiet = false;
};
