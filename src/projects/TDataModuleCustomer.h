#pragma once

#include "Dataset.h"

#include <QObject>
#include <QString>

// The client list of the shared database (table Customer) and the contract types it refers to.
// Each window that uses clients owns one. A posted, cancelled or deleted row is written at once
// through the UpdateCustomer statements (keyed by the old NAME) and the list is re-read; a
// client still used by the equipment register, the appointment planner or enquiries is not
// deleted.
class TDataModuleCustomer : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleCustomer(QObject *owner = nullptr);
    ~TDataModuleCustomer() override;

    Dataset qryCustomer{QStringLiteral("qryCustomer")};
    Dataset qryluCustomer{QStringLiteral("qryluCustomer")};
    Dataset qryContract_Type{QStringLiteral("qryContract_Type")};

    // Reopens qryCustomer: every client by name, or those whose name starts with `name` in any
    // case.
    void GetCustomers(const QString &name);
    // Opens qryCustomer on one client; false when there is none with that ID.
    bool OpenCustomer(int id);
    // The light list of every client by name.
    void OpenLookup();
    void OpenContractTypes();

    // The search statement of the Customers window for a "Search By" choice (0 Name, 1 Contact,
    // 2 Town, 3 Post Code, 4 Phone, 5 Acc Ref; anything else is Name), "Indexed Search" (starts
    // with, or contains) and whether there is a search text. The text is only ever the
    // parameter SearchText.
    static QString SearchSql(int searchBy, bool indexed, bool hasText);

    // The current client's contact, name and address on the clipboard.
    void CopyToClipBoard() const;

    // Writes what is pending (after a post, a cancel or a delete) and re-reads the list.
    void ApplyPending();
    // Before the list closes: posts and writes what is left; false when the user keeps changes
    // the database refused.
    bool CommitCache();
    // Closes qryCustomer after CommitCache; false (and the list stays open) when changes stay.
    bool CloseCustomers();

private:
    void hookCustomer();
};
