#pragma once

#include "Dataset.h"
#include "Decimal.h"
#include "PartSearch.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The parameters of one step of the discount sweep.
struct TGlobalUpdateParams {
    static constexpr int kSuppliers = 11; // 0 the preferred supplier, 1 to 10 the alternates

    QString ManDesc;       // not used by the sweep
    int Manufacturer = -1; // -1 for none
    int Range = -1;        // -1 for none
    QString MainCommodity; // not used by the sweep
    QString SubCommodity;  // not used by the sweep
    QString Catalogue;     // code prefix, empty for none
    QString DiscountBand;  // empty for none
    std::array<int, kSuppliers> Supplier{};         // 0 for none
    std::array<Decimal, kSuppliers> SupplierDisc{}; // below 0 for none
    int MatType = 0;
    int LabType = 0;
    QString Fix;          // empty for none
    Decimal Fit;          // 0 for none
    Decimal PriceChange;  // percentage, 0 for none
    bool bUpdateMan = false;
    bool bUpdateManSub = false;
    qint16 Favorite = 0;

    TGlobalUpdateParams() { SupplierDisc.fill(Decimal::fromInt(-1)); }
};

// One row of the values list, as the sweep reads it.
struct TDiscountRow {
    QString Selected;
    QString UseDiscountBand;
    std::optional<int> Code; // nothing when the row names no manufacturer
    QString Description;
    int SubCode = 0;
    QString Range;
    Decimal Disc;
};

// The update options of the Discount Administrator.
struct TDiscountOptions {
    bool UpdateManufacturers = false; // "Update Manufactures"
    int DefaultSupplier = 0;          // "Default Supplier", 0 for none
    int SupplierLevel = 0;            // "Set as Supplier Level:", 0 to 10
    int MatType = 0;                  // "Material Type", 0 for none
    int LabType = 0;                  // "Labour Type", 0 for none
    QString Fix;                      // "Fix"
    bool Favourites = false;          // "Favourites"
    bool ApplyDefaultDiscount = true; // "Apply Default Discount"
};

// The discount tools: the manufacturers with their Selected and band flags, the values list of
// their ranges and bands with the discounts the user types, the sweep that writes them onto the
// parts, and the exchange of the list with a spreadsheet.
class TdmDiscount : public QObject
{
    Q_OBJECT
public:
    static const QString kMiscellaneous; // "Miscellaneous"
    static const QString kPermissionText;
    static const QString kFileHeader1;
    static const QString kFileHeader2;

    explicit TdmDiscount(QObject *parent = nullptr);
    ~TdmDiscount() override;

    // "Select * from Man" by description; a changed row is written to the manufacturer at once.
    Dataset qryMan{QStringLiteral("qryMan")};
    // The values list: in memory only, nothing typed here reaches the database except through
    // the sweep.
    Dataset qryValues{QStringLiteral("qryValues")};
    Dataset qrySupplier{QStringLiteral("qrySupplier")};
    Dataset qryDefaultMaterial{QStringLiteral("qryDefaultMaterial")};
    Dataset qryDefaultLabour{QStringLiteral("qryDefaultLabour")};

    static QString valuesSql();

    // Opens every list and removes the repeated ranges.
    void OpenAll();
    // Runs the values statement again (typed discounts go) and removes the repeated ranges.
    void OpenValues();
    // Removes repeated description and range pairs (trimmed) from the sorted list, keeping the
    // first of each; then back to the top.
    void RemoveDuplicateRanges();

    // The current values row.
    TDiscountRow CurrentRow() const;

    // The parameters of one values row.
    static TGlobalUpdateParams SetUpdateParams(const TDiscountRow &row, const TDiscountOptions &options);
    static void SetSupplierParams(TGlobalUpdateParams &params, int supplier, int level);
    static void SetSupplierDiscParams(TGlobalUpdateParams &params, const Decimal &disc, int level);

    // The statements of one step. The parts statement is only ever built with its manufacturer
    // condition: for a step that names no manufacturer there is none.
    static std::optional<TSqlStatement> PartsUpdateStatement(const TGlobalUpdateParams &p, const QVariant &changedDate,
                                                            const QString &changedBy);
    static TSqlStatement ManUpdateStatement(const TGlobalUpdateParams &p, bool subRange);

    // Updates the matching parts, then the manufacturer and sub-range records as asked; returns
    // the number of parts updated. A step that names no manufacturer changes nothing. Runs in
    // the caller's transaction. A failing parts statement shows "Unable To Update Parts Detail."
    // and passes the failure on; a failing manufacturer or sub-range statement shows its message
    // and the step goes on.
    int GlobalPartsUpdate(const TGlobalUpdateParams &p);
    void UpdateManSuppliers(const TGlobalUpdateParams &p);
    void UpdateManSubSuppliers(const TGlobalUpdateParams &p);

    // Whether the session's role, as the database applied it, is "SUPERVISOR".
    static bool SessionIsSupervisor();

    // "Update Database": the default pass (when asked) and the range and band pass over the
    // values list, all in one transaction. `processed` is told the running count after each
    // row. Returns the number of parts updated, or nothing when the session may not do it
    // (the permission message was shown). A failure rolls everything back, shows its
    // messages and is passed on.
    std::optional<int> UpdateDatabase(const TDiscountOptions &options,
                                      const std::function<void(int processed)> &processed = {});

    // The exchange file. Export writes every values row (with its discount when `withDiscounts`),
    // CR LF line ends; a file that cannot be created shows "Export File Not Accessible" and
    // passes the failure on. Import takes the discounts of the lines whose description and
    // range match a values row; it returns the number of rows changed, and the line numbers of
    // lines whose discount is no number in `refused`.
    void ExportDiscounts(const QString &fileName, bool withDiscounts);
    int ImportDiscounts(const QString &fileName, QList<int> *refused = nullptr);

    // A field of the exchange file: quoted when it holds a comma or a quote, inner quotes doubled
    // (but for one right before a comma, which the reader could not tell from the field's end).
    static QString csvField(const QString &text);
    // The text a values row's discount is written as ("12.5", "0").
    static QString discountText(const QVariant &disc);

private:
    void hookMan();
};
