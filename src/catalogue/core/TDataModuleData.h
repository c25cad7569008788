#pragma once

#include "Dataset.h"
#include "KitTotals.h"
#include "PartSearch.h"

#include <QObject>
#include <QString>
#include <optional>

// The catalogue data module: the part list and its search, the pick lists of manufacturer
// groups, sub-ranges, commodity groups, suppliers and mark-up groups, the take-off window's
// assembly list with the lines of the current assembly, the part-number allocation and the
// labour-time display rule. Each window that needs the catalogue owns one; all of them share
// the one connection. No list is opened at creation.
class TDataModuleData : public QObject
{
    Q_OBJECT
public:
    // `programIni` is the settings INI the labour-time mode is read from.
    explicit TDataModuleData(const QString &programIni, QObject *parent = nullptr);
    ~TDataModuleData() override;

    Dataset qryPart{QStringLiteral("qryPart")};
    Dataset qryManWide{QStringLiteral("qryManWide")};
    Dataset qryManSub{QStringLiteral("qryManSub")};
    Dataset qryCom{QStringLiteral("qryCom")};
    Dataset qryComSub{QStringLiteral("qryComSub")};
    Dataset qrySupplier{QStringLiteral("qrySupplier")};
    Dataset qryAss{QStringLiteral("qryAss")};
    // Edits made here stay in memory: they count in the kit totals and are never written.
    Dataset qryAssDetail{QStringLiteral("qryAssDetail")};
    Dataset qryDefaultLabour{QStringLiteral("qryDefaultLabour")};
    Dataset qryDefaultMaterial{QStringLiteral("qryDefaultMaterial")};
    Dataset qryDefault{QStringLiteral("qryDefault")};
    Dataset qrySetting{QStringLiteral("qrySetting")};

    bool FDecimalFitTimes = true;

    // Replaces qryPart with the parts that meet the criteria. A failing statement passes the
    // database error on and leaves qryPart closed.
    void doPartSearchfm(const QString &aCatalogue, const QString &aDescription, const QString &aDescription_OR,
                        const QString &aManWide, const QString &aManSub, const QString &aCom, const QString &aComSub,
                        bool aCatLIKE, bool aORDER, bool aFavorite, bool aHidePOA, bool aAgreedOnly);
    void doPartSearchfm(const TPartSearchCriteria &criteria);
    // The statement a search would run (for callers that show or measure it).
    TSqlStatement partSearchStatement(const TPartSearchCriteria &criteria);
    // Setting.DATABASE_RANGE read afresh; nothing when it cannot be read.
    std::optional<QString> ReadDatabaseRange();

    void doSelect_ManGroup();
    void doSelect_ManRange();
    void doSelect_Com();
    void doSelect_ComRange();

    // The take-off's assemblies: all with an empty text, else those whose upper-cased name
    // starts with it; by name.
    void doAssemblySearch(const QString &aAssembly);
    // The lines of the current assembly as the list holds them now.
    QList<TKitLine> AssemblyLines();

    // The next free user part number n (the part gets "SP" + n). Runs inside the caller's
    // transaction, which also inserts the part.
    int Check_Next_UN();

    // The labour-time handlers of the time fields of qryPart and qryAssDetail.
    QString qryAssDetailFITGetText(const QVariant &stored, bool emptyWhenNull = false) const;
    std::optional<Decimal> qryAssDetailFITSetText(const QString &text, bool keepWhenEmpty = false) const;
    // Whether `field` of `dataset` is one of its labour times.
    bool isTimeField(const Dataset &dataset, const QString &field) const;

    // The lines of assembly :ASSID joined with their parts.
    static QString assemblyDetailSql();

    // The UpdatePart statements.
    static QString partInsertSql();
    static QString partModifySql();
    static QString partDeleteSql();

private:
    void followManGroup();
    void followComGroup();
    void followAssembly();

    QVariant m_loadedManCode;
    QVariant m_loadedComCode;
    QVariant m_loadedAssId;
    bool m_searchingAssemblies = false;
};

// Runs `fn` on every row of the dataset without moving the grids bound to it; the current
// row is the same afterwards. A pending edit is posted first.
void forEachRow(Dataset &dataset, const std::function<void(Dataset &)> &fn);
