#pragma once

#include "Dataset.h"

#include <QObject>
#include <QString>
#include <QVariant>

// Manufacturer groups ("Range", table MAN) and their sub-ranges ("Sub Range", MANSUB): the lists
// the "Product Ranges" window edits and the rules of new codes. Groups of the maintained price
// file have codes up to 9000 ("Specials"); a group users create takes the highest code plus one,
// which must be above 9000, and gets a first sub-range of its own name at once. Sub-ranges count
// from 0 within their group. Deleting a group deletes its sub-ranges; parts keep their codes.
// Every posted change is written at once.
class TDataModuleMan : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleMan(QObject *parent = nullptr);
    // Posts (or, without a description, drops) a row being edited and writes what is pending;
    // a refusal is shown, not thrown.
    ~TDataModuleMan() override;

    // All columns of MAN by DESCRIPTION; written through UpdateManWide.
    Dataset qryManWide{QStringLiteral("qryManWide")};
    // The sub-ranges of the current group by DESCRIPTION; written through UpdateManSub.
    Dataset qryManSub{QStringLiteral("qryManSub")};
    // ID, NAME of SUPPLIER by NAME: the pick list of the groups' and sub-ranges' supplier.
    Dataset qrySupplier{QStringLiteral("qrySupplier")};
    // The distinct discount bands of the current group's parts.
    Dataset qryDiscountBand{QStringLiteral("qryDiscountBand")};

    // Set while a new group is being created.
    bool Newrecord = false;

    void doSelect_ManGroup();
    void doSelect_ManRange();
    void doSelect_DiscountBands();
    // Reopens every group by DESCRIPTION, on the first row (1), the last (2), or the group that
    // was current (0; the last row when it is gone).
    void RefreshManWide(int RecPos);
    // Find: the groups whose upper-cased DESCRIPTION starts with the text; all with an empty one.
    void FindManGroups(const QString &text);

    // Gives every sub-range of the group the SHORTDESC the group is being edited to. The
    // sub-ranges are written with the group, or dropped when its edit is cancelled.
    void CopyShortDescToSubRanges();
    // Drops the group's edit and every unwritten change of its sub-ranges.
    void CancelGroupEdit();
    // What "Insert" and closing do: a row being edited is posted when it has a DESCRIPTION and
    // dropped otherwise, then pending changes are written. Throws DbError when refused.
    void PostOrCancelAndWrite();

    // The sub-range number a new row of group `code` takes: the highest plus one, 0 for the first.
    static int NextSubCode(const QVariant &code);

    // The UpdateManWide and UpdateManSub statements.
    static QString manInsertSql();
    static QString manModifySql();
    static QString manDeleteSql();
    static QString manSubInsertSql();
    static QString manSubModifySql();
    static QString manSubDeleteSql();

private:
    void groupNewRecord(Dataset &ds);
    void groupBeforePost(Dataset &ds);
    void groupAfterPost(Dataset &ds);
    void groupBeforeDelete(Dataset &ds);
    void groupAfterDelete(Dataset &ds);
    void subBeforePost(Dataset &ds);
    void subAfterPost(Dataset &ds);
    void subAfterDelete(Dataset &ds);
    [[noreturn]] void cancelGroupPost();
    void followGroup();
    void writeGroup();
    void writeSub();
    bool renumberNew();
    void silently(const std::function<void()> &fn);
    QVariant groupCode() const;

    QVariant FLoadedCode;
    QVariant FDeleteCode;
    // The numbers new rows took, until they are written; 0 / invalid when none waits.
    int FNewCode = 0;
    QVariant FNewSubCode; // CODE of the new sub-range
    int FNewSubSub = -1;  // its SUBCODE
    // Sub-range posts that belong to a group's change are written with it.
    bool FBatch = false;
    bool FQuiet = false;
};
