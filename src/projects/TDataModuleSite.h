#pragma once

#include "Dataset.h"

#include <QList>
#include <QObject>
#include <QString>

// The site list of the shared database (table Site), the twin of the client list. A posted,
// cancelled or deleted row is written at once through the UpdateSite statements (keyed by the
// old NAME) and the list is re-read. A site still used by the equipment register, the
// appointment planner or enquiries is not deleted; its locations and invoice items go with it,
// in the same transaction as the site row.
class TDataModuleSite : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleSite(QObject *owner = nullptr);
    ~TDataModuleSite() override;

    Dataset qrySite{QStringLiteral("qrySite")};
    Dataset qryluSite{QStringLiteral("qryluSite")};
    Dataset qryContract_Type{QStringLiteral("qryContract_Type")};

    // Reopens qrySite: every site by name, or those whose name starts with `name` in any case.
    void GetSites(const QString &name);
    // Opens qrySite on one site; false when there is none with that ID.
    bool OpenSite(int id);
    void OpenLookup();
    void OpenContractTypes();

    // The search statement of the Sites window for a "Search By" choice (0 Name, 1 Contact,
    // 2 Town, 3 Post Code, 4 Phone; anything else is Name), "Indexed Search" and whether there is
    // a search text, which is only ever the parameter SearchText. Contact compares LAST_NAME
    // when indexed and the whole CONTACT otherwise.
    static QString SearchSql(int searchBy, bool indexed, bool hasText);

    void CopyToClipBoard() const;

    // Writes what is pending (after a post, a cancel or a delete) and re-reads the list.
    void ApplyPending();
    bool CommitCache();
    bool CloseSites();

private:
    void hookSite();

    // Sites deleted from the list whose deletion is not written yet: their locations and
    // invoice items are deleted in the transaction that deletes them.
    QList<int> FDeletedSites;
};
