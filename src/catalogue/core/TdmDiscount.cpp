/*
 * Holds the Discount Administrator's data: the manufacturer list with its Selected and band flags,
 * a values list of each selected manufacturer's ranges or bands with a typed discount, and three
 * lookup lists. The values list is built by a two-part union, cleaned of repeated description and
 * range pairs, and kept in memory. UpdateDatabase checks the session's role and then turns each
 * selected values row into update parameters (SetUpdateParams). GlobalPartsUpdate runs the Part
 * statement built from them, then any Man or ManSub statement the parameters ask for.
 * ExportDiscounts and ImportDiscounts exchange the values list with a comma-separated file that
 * begins with two header lines.
 */
#include "TdmDiscount.h"

#include "Db.h"
#include "FieldPositions.h"
#include "Prompts.h"
#include "TDataModuleData.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSignalBlocker>

// The range text of a manufacturer's default row. With SubCode 0 it drives the default pass and,
// when manufacturers are updated, the Man record itself; it is never used as a discount band.
const QString TdmDiscount::kMiscellaneous = QStringLiteral("Miscellaneous");
const QString TdmDiscount::kPermissionText =
    QStringLiteral("You do not have permission to Update (edit) the Database\rOnly Users with the Role of Supervisor "
                   "have this authorisation");
// Export writes these two lines first; import skips the first two lines whatever they hold.
const QString TdmDiscount::kFileHeader1 = QStringLiteral("EDIT ONLY THE DISCOUNT FIELDS !");
const QString TdmDiscount::kFileHeader2 = QStringLiteral("Range,Sub Range / Discount Band, Discount %");

namespace
{

// A one-letter flag as the rules compare it: CHAR(1) may come back blank-padded or null.
QString flag(const QVariant &v)
{
    // For example, " y" and "Y" both give "Y", and a null gives "".
    return v.toString().trimmed().toUpper();
}

bool isBand(const TDiscountRow &row)
{
    // Only a flag that reads "Y" after trimming and upper-casing counts as band-priced.
    return flag(row.UseDiscountBand) == QLatin1String("Y");
}

// Range manufacturers have the flag "N"; an empty flag counts as "N", as the manufacturer grid
// stores it.
bool isRangePriced(const TDiscountRow &row)
{
    // So "N", blank, null or any other letter is treated as range-priced.
    return !isBand(row);
}

bool isMiscellaneous(const QString &range)
{
    // Trimmed but case-sensitive: "miscellaneous" does not match.
    return range.trimmed() == TdmDiscount::kMiscellaneous;
}

TDiscountRow rowOf(const Dataset &d)
{
    TDiscountRow r;
    r.Selected = d.asString(QStringLiteral("SELECTED"));
    r.UseDiscountBand = d.asString(QStringLiteral("USEDISCOUNTBAND"));
    // A null CODE leaves Code empty; SetUpdateParams then gives Manufacturer -1 and no parts
    // statement is built.
    if (!d.isNull(QStringLiteral("CODE")))
        r.Code = d.asInt(QStringLiteral("CODE"));
    r.Description = d.asString(QStringLiteral("DESCRIPTION"));
    r.SubCode = d.asInt(QStringLiteral("SUBCODE"));
    r.Range = d.asString(QStringLiteral("RANGE"));
    r.Disc = d.asDecimal(QStringLiteral("DISC"));
    return r;
}

// Statement lines joined one a line; `lines` ends each SET line with its comma as it stands.
QString joinLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// The key the import matches a values row by: description and range, ignoring case, quotes
// and the spaces around them (the list holds no two rows that differ only in these).
QString matchKey(QString description, QString range)
{
    description.remove(QLatin1Char('"'));
    range.remove(QLatin1Char('"'));
    // The separator keeps the two halves from running together, so "ab" with "c" and "a" with "bc"
    // give different keys; ' "Acme" ' with "Pipes" and "acme" with "PIPES" give the same key.
    return description.trimmed().toCaseFolded() + QChar(0x1f) + range.trimmed().toCaseFolded();
}

} // namespace

QString TdmDiscount::valuesSql()
{
    // The first half gives band manufacturers one row for each distinct part range and discount
    // band, with the part's discount. The second gives range manufacturers one row for each ManSub
    // sub-range, plus any SubCode 0 row whatever the flag. The band is cast to text so both halves
    // share a Range column. Union All keeps repeats, which RemoveDuplicateRanges relies on the
    // Order by 4,6 (description, then range) to remove.
    return QStringLiteral(
        "Select Distinct M.Selected, M.UseDiscountBand, M.Code, M.Description, P.Range As SubCode, "
        "Cast(P.DiscountBand As VarChar(50)) As Range, P.PDisc As Disc From Man M Join Part P On (M.Code = "
        "P.Manufacturer) Where M.UseDiscountBand = 'Y' And M.Selected = 'Y' Union All Select Distinct M.Selected, "
        "M.UseDiscountBand, M.Code, M.Description, MS.SubCode, MS.Description As Range, MS.PDisc As Disc From Man M "
        "Join ManSub MS On (M.Code = MS.Code) Where (M.UseDiscountBand = 'N' or M.UseDiscountBand = '' or "
        "MS.SubCode = 0) And M.Selected = 'Y' Order by 4,6");
}

TdmDiscount::TdmDiscount(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmDiscount"));

    qryMan.setSql(QStringLiteral("Select * from Man Order By Description"));
    qryMan.setUpdateTable(QStringLiteral("MAN"));
    qryMan.setKeyFields({QStringLiteral("CODE")});
    // Only the two flags are edited here; the rest of the record stays as other seats left it.
    qryMan.setModifySql(QStringLiteral("Update Man Set Selected = :SELECTED, UseDiscountBand = :USEDISCOUNTBAND "
                                       "Where Code = :OLD_CODE"));
    // With cached updates off, each post on qryMan is sent to MAN at once through the modify
    // statement above, keyed on the old CODE.
    qryMan.setCachedUpdates(false);
    hookMan();

    qryValues.setSql(valuesSql());
    // A manufacturer has many values rows, so the key needs the sub-code and range as well as the
    // code.
    qryValues.setKeyFields({QStringLiteral("CODE"), QStringLiteral("SUBCODE"), QStringLiteral("RANGE")});
    qryValues.setDisplayFormat(QStringLiteral("DISC"), QStringLiteral("0.00"));
    // Only SELECTED and DISC are left editable.
    for (const char *f : {"USEDISCOUNTBAND", "CODE", "DESCRIPTION", "SUBCODE", "RANGE"})
        qryValues.setReadOnly(QLatin1String(f));
    qryValues.beforePost = [](Dataset &d) {
        d.setValue(QStringLiteral("SELECTED"), d.asString(QStringLiteral("SELECTED")).toUpper());
    };

    qrySupplier.setSql(QStringLiteral("SELECT ID, NAME FROM SUPPLIER ORDER BY NAME"));
    qryDefaultMaterial.setSql(
        QStringLiteral("Select ID, Description, Uplift From Default_Markup_Mat Order By Description"));
    qryDefaultLabour.setSql(
        QStringLiteral("Select ID, Description, Uplift, Rate From Default_Markup_Lab Order By Description"));
}

TdmDiscount::~TdmDiscount()
{
    for (Dataset *ds : {&qryValues, &qryMan, &qrySupplier, &qryDefaultMaterial, &qryDefaultLabour}) {
        ds->beforePost = nullptr;
        ds->close();
    }
}

void TdmDiscount::hookMan()
{
    for (const char *f : {"CODE", "DESCRIPTION", "SHORTDESC"})
        qryMan.setReadOnly(QLatin1String(f));
    qryMan.beforePost = [](Dataset &d) {
        d.setValue(QStringLiteral("SELECTED"), d.asString(QStringLiteral("SELECTED")).trimmed().toUpper());
        QString band = d.asString(QStringLiteral("USEDISCOUNTBAND")).trimmed();
        // A blank band is stored as "N", which isRangePriced already treats it as.
        if (band.isEmpty())
            band = QStringLiteral("N");
        d.setValue(QStringLiteral("USEDISCOUNTBAND"), band.toUpper());
    };
}

void TdmDiscount::OpenAll()
{
    qryMan.close();
    qryMan.open();
    qrySupplier.close();
    qrySupplier.open();
    qryDefaultMaterial.close();
    qryDefaultMaterial.open();
    qryDefaultLabour.close();
    qryDefaultLabour.open();
    // Values last, so the sweep's list is rebuilt after the manufacturers' flags are read again.
    OpenValues();
}

void TdmDiscount::OpenValues()
{
    qryValues.close();
    qryValues.open();
    // A fresh run of the union brings the repeats back, so they are removed again each time.
    RemoveDuplicateRanges();
}

void TdmDiscount::RemoveDuplicateRanges()
{
    if (!qryValues.isOpen())
        return;
    // The row being edited is posted and all rows fetched before deleting, so setRecNo reaches
    // every row and no edit is lost.
    qryValues.post();
    qryValues.fetchAll();
    {
        // One reset for the grids afterwards instead of one per removed row.
        const QSignalBlocker block(&qryValues);
        QString lastDescription, lastRange;
        bool first = true;
        // setRecNo fails past the last row, which ends the loop. After a delete, the row number is
        // not advanced, because the next row has moved into that place. For example, with A/x,
        // A/x, A/y, row 1 is deleted and row 1 then holds A/y, which is kept.
        for (int row = 0; qryValues.setRecNo(row);) {
            const QString description = qryValues.asString(QStringLiteral("DESCRIPTION")).trimmed();
            const QString range = qryValues.asString(QStringLiteral("RANGE")).trimmed();
            // Only the previous kept row is compared, so this depends on the list's order. The
            // comparison is trimmed but case-sensitive.
            if (!first && description == lastDescription && range == lastRange) {
                qryValues.deleteRecord();
                continue;
            }
            first = false;
            lastDescription = description;
            lastRange = range;
            ++row;
        }
    }
    qryValues.setFilter(Dataset::Filter()); // tells the views the rows changed
    qryValues.first();
}

TDiscountRow TdmDiscount::CurrentRow() const
{
    return rowOf(qryValues);
}

void TdmDiscount::SetSupplierParams(TGlobalUpdateParams &params, int supplier, int level)
{
    // All zeros mean no supplier. A supplier of 0 or less leaves it so, and no PrefSup or Sup
    // column is written.
    params.Supplier.fill(0);
    if (supplier <= 0)
        return;
    // Example: supplier 7 at level 3 sets Supplier[0] and Supplier[3] to 7 and leaves the rest at
    // 0. Level 0, or a level above 10, sets only the preferred supplier.
    params.Supplier[0] = supplier;
    if (level >= 1 && level <= 10)
        params.Supplier[level] = supplier;
}

void TdmDiscount::SetSupplierDiscParams(TGlobalUpdateParams &params, const Decimal &disc, int level)
{
    // -1 marks a discount that is not written. Example: 12.5 at level 2 leaves only [0] and [2] at
    // 12.5, so only PDisc and Disc2 are set; at level 0 only PDisc is set.
    params.SupplierDisc.fill(Decimal::fromInt(-1));
    params.SupplierDisc[0] = disc;
    if (level >= 1 && level <= 10)
        params.SupplierDisc[level] = disc;
}

TGlobalUpdateParams TdmDiscount::SetUpdateParams(const TDiscountRow &row, const TDiscountOptions &o)
{
    TGlobalUpdateParams p;
    p.ManDesc = row.Description;
    // The row names its manufacturer by code; a row without one names none, and the sweep then
    // runs nothing for it.
    p.Manufacturer = row.Code.value_or(-1);
    // Only a range row restricts by Range. A band row's SubCode holds the part's range but is
    // matched by band instead.
    p.Range = (row.SubCode != 0 && isRangePriced(row)) ? row.SubCode : -1;
    p.Catalogue.clear();
    // A band row restricts the parts to its band. A default row does not, so it covers every part
    // of the manufacturer.
    if (!row.Range.trimmed().isEmpty() && isBand(row) && !isMiscellaneous(row.Range))
        p.DiscountBand = row.Range;
    // A range row marks its ManSub record, and a default row marks its Man record; band rows mark
    // neither.
    if (o.UpdateManufacturers) {
        if (row.SubCode != 0 && isRangePriced(row))
            p.bUpdateManSub = true;
        else if (row.SubCode == 0 && isMiscellaneous(row.Range))
            p.bUpdateMan = true;
    }
    SetSupplierParams(p, o.DefaultSupplier, o.SupplierLevel);
    SetSupplierDiscParams(p, row.Disc, o.SupplierLevel);
    // A type of 0 falls back to 1, so the sweep always sets MatType and LabType.
    p.MatType = o.MatType > 0 ? o.MatType : 1;
    p.LabType = o.LabType > 0 ? o.LabType : 1;
    p.Fix = o.Fix;
    // Zero Fit and PriceChange keep those columns out of the sweep's statement.
    p.Fit = Decimal();
    p.PriceChange = Decimal();
    p.Favorite = o.Favourites ? 1 : 0;
    return p;
}

std::optional<TSqlStatement> TdmDiscount::PartsUpdateStatement(const TGlobalUpdateParams &p,
                                                               const QVariant &changedDate, const QString &changedBy)
{
    // Without its manufacturer condition the statement would sweep the whole catalogue.
    if (p.Manufacturer == -1)
        return std::nullopt;
    TSqlStatement st;
    // Each optional SET line ends in a comma, and the always-present Favorite line ends the list
    // without one, so the SET list is valid whichever lines are added.
    QStringList l = {QStringLiteral("UPDATE Part"), QStringLiteral("SET")};
    if (p.MatType > 0) {
        l << QStringLiteral("MatType = :MatType,");
        st.params.insert(QStringLiteral("MatType"), p.MatType);
    }
    if (p.LabType > 0) {
        l << QStringLiteral("LabType = :LabType,");
        st.params.insert(QStringLiteral("LabType"), p.LabType);
    }
    if (!p.Fix.isEmpty()) {
        l << QStringLiteral("Fix  = :Fix,");
        st.params.insert(QStringLiteral("Fix"), p.Fix);
    }
    if (!p.Fit.isZero()) {
        l << QStringLiteral("Fit1 = :Fit1,");
        st.params.insert(QStringLiteral("Fit1"), Db::decimalParam(p.Fit.toString()));
    }
    if (!p.PriceChange.isZero()) {
        // The percentage is cast so the server does not take it as an integer from the "/ 100".
        l << QStringLiteral("Net1 = Net1 + (Net1 * (Cast(:PriceChange As Decimal(18,4)) / 100)),")
          << QStringLiteral("Net2 = Net2 + (Net2 * (Cast(:PriceChange As Decimal(18,4)) / 100)),");
        st.params.insert(QStringLiteral("PriceChange"), Db::decimalParam(p.PriceChange.toString()));
    }
    // Decimal() is zero: a zero discount is written, and only the -1 marker is skipped.
    if (p.SupplierDisc[0] >= Decimal()) {
        l << QStringLiteral("PDisc = :PDisc,");
        st.params.insert(QStringLiteral("PDisc"), Db::decimalParam(p.SupplierDisc[0].toString()));
    }
    for (int i = 1; i <= 10; ++i)
        if (p.SupplierDisc[i] >= Decimal()) {
            l << QStringLiteral("Disc%1 = :Disc%1,").arg(i);
            st.params.insert(QStringLiteral("Disc%1").arg(i), Db::decimalParam(p.SupplierDisc[i].toString()));
        }
    if (p.Supplier[0] > 0) {
        l << QStringLiteral("PrefSup = :PrefSup,");
        st.params.insert(QStringLiteral("PrefSup"), p.Supplier[0]);
    }
    for (int i = 1; i <= 10; ++i)
        if (p.Supplier[i] > 0) {
            l << QStringLiteral("Sup%1 = :Sup%1,").arg(i);
            st.params.insert(QStringLiteral("Sup%1").arg(i), p.Supplier[i]);
        }
    l << QStringLiteral("ChangedDate = :ChangedDate,") << QStringLiteral("ChangedBy = :ChangedBy,")
      << QStringLiteral("Favorite = :Favorite");
    st.params.insert(QStringLiteral("ChangedDate"), changedDate);
    st.params.insert(QStringLiteral("ChangedBy"), changedBy);
    st.params.insert(QStringLiteral("Favorite"), int(p.Favorite));
    l << QStringLiteral("WHERE Manufacturer = :Manufacturer");
    st.params.insert(QStringLiteral("Manufacturer"), p.Manufacturer);
    // Example: manufacturer 12 with range 3 gives "WHERE Manufacturer = :Manufacturer AND Range =
    // :Range"; with range -1 it covers every range.
    if (p.Range != -1) {
        l << QStringLiteral("AND Range = :Range");
        st.params.insert(QStringLiteral("Range"), p.Range);
    }
    if (!p.Catalogue.isEmpty()) {
        l << QStringLiteral("AND Catalogue Starting With :Catalogue");
        st.params.insert(QStringLiteral("Catalogue"), p.Catalogue);
    }
    if (!p.DiscountBand.isEmpty()) {
        l << QStringLiteral("AND DiscountBand = :DiscountBand");
        st.params.insert(QStringLiteral("DiscountBand"), p.DiscountBand);
    }
    st.sql = joinLines(l);
    return st;
}

TSqlStatement TdmDiscount::ManUpdateStatement(const TGlobalUpdateParams &p, bool subRange)
{
    TSqlStatement st;
    QStringList l = {subRange ? QStringLiteral("UPDATE ManSub") : QStringLiteral("UPDATE Man"),
                     QStringLiteral("SET")};
    if (p.SupplierDisc[0] >= Decimal()) {
        l << QStringLiteral("PDisc = :PDisc,");
        st.params.insert(QStringLiteral("PDisc"), Db::decimalParam(p.SupplierDisc[0].toString()));
    }
    for (int i = 1; i <= 10; ++i)
        if (p.SupplierDisc[i] >= Decimal()) {
            l << QStringLiteral("Disc%1 = :Disc%1,").arg(i);
            st.params.insert(QStringLiteral("Disc%1").arg(i), Db::decimalParam(p.SupplierDisc[i].toString()));
        }
    if (p.Supplier[0] > 0) {
        // The manufacturer tables name the supplier columns SupDefaultID and SupNID where Part has
        // PrefSup and SupN.
        l << QStringLiteral("SupDefaultID = :SupDefaultID,");
        st.params.insert(QStringLiteral("SupDefaultID"), p.Supplier[0]);
    }
    for (int i = 1; i <= 10; ++i)
        if (p.Supplier[i] > 0) {
            l << QStringLiteral("Sup%1ID = :Sup%1ID,").arg(i);
            st.params.insert(QStringLiteral("Sup%1ID").arg(i), p.Supplier[i]);
        }
    l << QStringLiteral("Favorite = :Favorite") << QStringLiteral("WHERE Code = :Code");
    st.params.insert(QStringLiteral("Favorite"), int(p.Favorite));
    st.params.insert(QStringLiteral("Code"), p.Manufacturer);
    if (subRange) {
        l << QStringLiteral("AND SubCode = :SubCode");
        st.params.insert(QStringLiteral("SubCode"), p.Range);
    }
    st.sql = joinLines(l);
    return st;
}

bool TdmDiscount::SessionIsSupervisor()
{
    // The role the server applied to this session, not the one that was asked for: a role that
    // was never granted to the user is not in effect.
    return Db::scalar(QStringLiteral("SELECT TRIM(CURRENT_ROLE) FROM RDB$DATABASE")).toString() ==
           QLatin1String("SUPERVISOR");
}

int TdmDiscount::GlobalPartsUpdate(const TGlobalUpdateParams &p)
{
    // The user name is read from the server for each step, so ChangedBy is the database user
    // rather than any name held by the program.
    const std::optional<TSqlStatement> st = PartsUpdateStatement(
        p, QDateTime::currentDateTime(),
        Db::scalar(QStringLiteral("SELECT TRIM(CURRENT_USER) FROM RDB$DATABASE")).toString());
    if (!st)
        return 0;
    int count = 0;
    try {
        // The count is the number of rows the server reports as affected. The failure is passed on
        // after its message, so UpdateDatabase's step fails.
        count = Db::exec(st->sql, st->params).numRowsAffected();
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable To Update Parts Detail."));
        throw;
    }
    // Man and ManSub failures are only shown, not passed on, so the parts already updated stay in
    // the step.
    if (p.bUpdateMan)
        UpdateManSuppliers(p);
    if (p.bUpdateManSub)
        UpdateManSubSuppliers(p);
    return count;
}

void TdmDiscount::UpdateManSuppliers(const TGlobalUpdateParams &p)
{
    try {
        const TSqlStatement st = ManUpdateStatement(p, false);
        Db::exec(st.sql, st.params);
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable To Update Manufactuters Detail."));
    }
}

void TdmDiscount::UpdateManSubSuppliers(const TGlobalUpdateParams &p)
{
    try {
        const TSqlStatement st = ManUpdateStatement(p, true);
        Db::exec(st.sql, st.params);
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Unable To Update Manufactuters Sub Range Detail."));
    }
}

std::optional<int> TdmDiscount::UpdateDatabase(const TDiscountOptions &options,
                                               const std::function<void(int processed)> &processed)
{
    // Checked before anything is written or counted.
    if (!SessionIsSupervisor()) {
        prompts().information(kPermissionText);
        return std::nullopt;
    }
    int count = 0;
    // The callback hears 0 even when the list is closed and nothing is swept.
    if (processed)
        processed(0);
    if (!qryValues.isOpen())
        return count;
    const auto pass = [&](const std::function<bool(const TDiscountRow &)> &wanted) {
        forEachRow(qryValues, [&](Dataset &d) {
            const TDiscountRow row = rowOf(d);
            // Unselected rows are skipped; "y" and " Y" count as selected.
            if (flag(row.Selected) != QLatin1String("Y") || !wanted(row))
                return;
            // The two passes share no row, because default rows are Miscellaneous. A Miscellaneous
            // row whose SubCode is not 0 is in neither pass.
            count += GlobalPartsUpdate(SetUpdateParams(row, options));
            if (processed)
                processed(count);
        });
    };
    try {
        // The default pass first, so the ranges and bands then override it.
        Db::writeStep([&] {
            // The default rows run first and set every part of the manufacturer. The range and
            // band pass then rewrites only the parts it matches, so the more specific discount
            // wins.
            if (options.ApplyDefaultDiscount)
                pass([](const TDiscountRow &r) { return isMiscellaneous(r.Range) && r.SubCode == 0; });
            pass([](const TDiscountRow &r) { return !isMiscellaneous(r.Range); });
        });
    } catch (const AppError &) {
        prompts().error(QStringLiteral("Error on Update! Re-Enter."));
        // Back to the first row before the failure is passed on, as after success.
        qryValues.first();
        throw;
    }
    qryValues.first();
    return count;
}

// --- The exchange file ------------------------------------------------------------------------

QString TdmDiscount::csvField(const QString &text)
{
    // Example: "Smith, Jones" becomes "\"Smith, Jones\"", and text without a comma or quote is
    // written as it is.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    // The reader ends a quoted field at a quote followed by a comma, so such a quote cannot be
    // written; reading drops every quote anyway, so the name still matches without it.
    QString quoted = text;
    // Example: A",B becomes A,B and is then written as "A,B" inside quotes.
    quoted.replace(QStringLiteral("\","), QStringLiteral(","));
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TdmDiscount::discountText(const QVariant &disc)
{
    if (disc.isNull() || !disc.isValid())
        return QString();
    // The exact value, without trailing zeros, so a file read back gives the same discount.
    QString s = Decimal::fromVariant(disc).toString();
    // Example: "12.500" becomes "12.5", "10.00" becomes "10" and "0.00" becomes "0". Text without
    // a point, such as "100", is left alone, so no significant zero is cut.
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

void TdmDiscount::ExportDiscounts(const QString &fileName, bool withDiscounts)
{
    // Written whole or not at all: a failure never leaves half a file in place of the old one.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        prompts().error(QStringLiteral("Export File Not Accessible"));
        throw AppError(file.errorString());
    }
    // Import chops a trailing CR, so these lines read back cleanly.
    const QByteArray crlf("\r\n");
    file.write(kFileHeader1.toUtf8() + crlf);
    file.write(kFileHeader2.toUtf8() + crlf);
    if (qryValues.isOpen()) {
        forEachRow(qryValues, [&](Dataset &d) {
            QString line = csvField(d.asString(QStringLiteral("DESCRIPTION"))) + QLatin1Char(',') +
                           csvField(d.asString(QStringLiteral("RANGE"))) + QLatin1Char(',');
            if (withDiscounts)
                line += discountText(d.value(QStringLiteral("DISC")));
            file.write(line.toUtf8() + crlf);
        });
    }
    // The old file is only replaced here; until this call it stays as it was.
    if (!file.commit()) {
        prompts().error(QStringLiteral("Export File Not Accessible"));
        throw AppError(file.errorString());
    }
}

int TdmDiscount::ImportDiscounts(const QString &fileName, QList<int> *refused)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Unable to read ") + fileName + QStringLiteral(": ") + file.errorString());
    // Split on LF only; the CR of a CR LF line is removed per line below.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!qryValues.isOpen())
        return 0;
    // The row being edited is posted, and all rows are fetched so the index below covers the whole
    // list.
    qryValues.post();
    qryValues.fetchAll();

    QHash<QString, int> rows;
    // If two rows give the same key, the later row's number replaces the earlier one.
    for (int r = 0; qryValues.setRecNo(r); ++r)
        rows.insert(matchKey(qryValues.asString(QStringLiteral("DESCRIPTION")),
                             qryValues.asString(QStringLiteral("RANGE"))),
                    r);

    int changed = 0;
    // Starts at the third line, past the two header lines.
    for (int i = 2; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const TFieldPositions16 pos = GetFieldsPosInStr(line, QStringLiteral(","));
        const auto field = [&](int k) {
            QString f = GetFieldStr(line, pos, k);
            f.remove(QLatin1Char('"'));
            return f.trimmed();
        };
        // A line that matches no row is skipped silently and is not reported as refused.
        const auto it = rows.constFind(matchKey(field(1), field(2)));
        if (it == rows.constEnd())
            continue;
        const QString discText = field(3);
        // A blank discount leaves the row's discount as it is.
        if (discText.isEmpty())
            continue;
        bool ok = false;
        const Decimal disc = Decimal::fromString(discText, &ok);
        if (!ok) {
            // i is zero-based, so i + 1 is the line's number in the file; the first data line is
            // reported as 3.
            if (refused)
                refused->append(i + 1);
            continue;
        }
        qryValues.setRecNo(it.value());
        qryValues.edit();
        // The decimal is stored as its text form, which discountText later trims for export.
        qryValues.setValue(QStringLiteral("DISC"), disc.toString());
        qryValues.post();
        ++changed;
    }
    // Back to the top, as after every other change to the list.
    qryValues.first();
    return changed;
}
