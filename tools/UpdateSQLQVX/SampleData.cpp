/*
 * Seeds an estimating database with a small, self-consistent set of sample records and draws the
 * floor plan that goes with them. add() first looks for the sample project in PLANHEADER and stops
 * if it is there. Otherwise, inside one transaction, addCatalogue() writes suppliers, manufacturer
 * groups and ranges, commodity codes, parts and assemblies, and then addContactsAndProject()
 * writes the customer, site, plan header, matching estimate header and the plan image with its
 * section. Every row goes through Writer, which skips a keyed row that already exists and turns
 * any SQL failure into a DbError, so the whole transaction rolls back. drawPlan() paints the
 * office layout in memory through helpers that take positions in metres and convert them to pixels
 * with at().
 */
#include "SampleData.h"

#include "AppError.h"
#include "Decimal.h"
#include "PlanImage.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantMap>

#include <cmath>

namespace SampleData {

namespace {

// One manufacturer group. Its code is the value that SubRange::code and Part::manufacturer refer
// to, and its shortDesc is copied into every range and part that belongs to it.
struct Group {
    int code;
    const char *description;
    const char *shortDesc;
    const char *web;
};

// A range within a group, stored in MANSUB under the pair (code, subCode). The code has to match a
// kGroups entry, because the writer dereferences the matching group to copy its short description.
struct SubRange {
    int code;
    int subCode;
    const char *description;
};

// One catalogue part, written to PART under its un value. The manufacturer and range fields pick a
// group and one of its sub-ranges. The commodity field names a code written to COMS, and supplier
// is a SUPPLIER ID (2 or 3 here). The cost and fit fields are decimal text parsed by
// Decimal::fromString.
struct Part {
    const char *un;
    int manufacturer;
    int range;
    const char *catalogue;
    const char *description;
    const char *commodity;
    const char *tom;
    const char *cost; // NET2, per unit
    const char *fit;  // decimal hours
    // Units per pack. It is stored as PKQTY and multiplies cost to give CARTONCOST.
    int pack;
    int supplier;
    // Stored as FAVORITE 1 or 0.
    bool favourite;
};

// One component of an assembly. The un field names a kParts entry, and qty is decimal text such as
// "0.3333".
struct AssemblyLine {
    const char *un;
    const char *qty;
};

// A named assembly written to ASS, with its lines written to ASSDETAIL under the new assembly's
// ID.
struct Assembly {
    const char *name;
    const char *uom;
    QList<AssemblyLine> lines;
};

// Group codes below 9000 are the maintained price file's.
const Group kGroups[] = {
    {101, "Lumen Lighting", "LUMEN", "https://lumen-lighting.example"},
    {102, "Voltex Wiring Systems", "VOLTEX", "https://voltex.example"},
    {103, "Conduit & Trunking Co", "CONDUIT", "https://conduit-trunking.example"},
    {104, "SafeGuard Fire & Security", "SAFEGUARD", "https://safeguard.example"},
};

// Every group has a subCode 0 "Miscellaneous" range, so a part with range 0 (SMP0030, SMP0032)
// still matches a MANSUB row.
const SubRange kSubRanges[] = {
    {101, 0, "Miscellaneous"},     {101, 1, "Downlights"},         {101, 2, "Commercial Lighting"},
    {101, 3, "Emergency Lighting"}, {102, 0, "Miscellaneous"},     {102, 1, "Power Cables"},
    {102, 2, "Data Cables"},        {102, 3, "Wiring Accessories"}, {102, 4, "Distribution"},
    {103, 0, "Miscellaneous"},     {103, 1, "PVC Conduit"},        {103, 2, "Trunking"},
    {103, 3, "Cable Tray"},         {104, 0, "Miscellaneous"},     {104, 1, "Detection"},
};

// Parts are inserted in this order, before the assemblies, so each AssemblyLine lookup by UN finds
// its part in the same transaction.
const Part kParts[] = {
    {"SMP0001", 102, 1, "6242Y-1.5GY", "1.5mm Twin & Earth Cable 6242Y Grey", "E0101", "Metre", "0.62", "0.05", 100, 2, true},
    {"SMP0002", 102, 1, "6242Y-2.5GY", "2.5mm Twin & Earth Cable 6242Y Grey", "E0101", "Metre", "0.95", "0.06", 100, 2, true},
    {"SMP0003", 102, 1, "6242Y-6.0GY", "6.0mm Twin & Earth Cable 6242Y Grey", "E0101", "Metre", "2.35", "0.08", 50, 2, false},
    {"SMP0004", 102, 1, "6242Y-10GY", "10.0mm Twin & Earth Cable 6242Y Grey", "E0101", "Metre", "3.90", "0.10", 50, 2, false},
    {"SMP0005", 102, 1, "6243Y-1.5GY", "1.5mm 3 Core & Earth Cable 6243Y Grey", "E0101", "Metre", "0.98", "0.06", 100, 2, false},
    {"SMP0006", 102, 1, "6943X-2.5-3C", "2.5mm 3 Core SWA Cable 6943X Black", "E0102", "Metre", "2.85", "0.15", 50, 3, false},
    {"SMP0007", 102, 1, "6943X-4.0-3C", "4.0mm 3 Core SWA Cable 6943X Black", "E0102", "Metre", "3.70", "0.18", 50, 3, false},
    {"SMP0008", 102, 1, "3183Y-1.0WH", "1.0mm 3 Core Flexible Cable 3183Y White", "E0101", "Metre", "0.55", "0.04", 100, 2, false},
    {"SMP0009", 102, 2, "CAT6-UTP-BL", "Cat6 U/UTP LSZH Data Cable Blue", "E0103", "Metre", "0.42", "0.04", 305, 3, true},
    {"SMP0010", 102, 2, "RG6-WH", "RG6 Satellite Coaxial Cable White", "E0103", "Metre", "0.38", "0.04", 100, 3, false},
    {"SMP0011", 102, 3, "VX-SS2-WH", "13A 2 Gang Switched Socket Outlet White", "E0201", "Each", "3.85", "0.35", 1, 2, true},
    {"SMP0012", 102, 3, "VX-SS1-WH", "13A 1 Gang Switched Socket Outlet White", "E0201", "Each", "2.95", "0.30", 1, 2, false},
    {"SMP0013", 102, 3, "VX-FCU-WH", "13A Switched Fused Connection Unit White", "E0201", "Each", "4.60", "0.35", 1, 2, false},
    {"SMP0014", 102, 3, "VX-PS1-WH", "10A 1 Gang 2 Way Plate Switch White", "E0202", "Each", "1.45", "0.25", 1, 2, true},
    {"SMP0015", 102, 3, "VX-PS2-WH", "10A 2 Gang 2 Way Plate Switch White", "E0202", "Each", "2.60", "0.30", 1, 2, false},
    {"SMP0016", 102, 3, "VX-DP20-N", "20A Double Pole Switch with Neon White", "E0202", "Each", "5.20", "0.35", 1, 2, false},
    {"SMP0017", 102, 3, "VX-CCU45", "45A Cooker Control Unit with 13A Socket", "E0201", "Each", "14.50", "0.60", 1, 2, false},
    {"SMP0018", 102, 3, "VX-MB1-35", "35mm 1 Gang Metal Back Box", "E0203", "Each", "0.62", "0.10", 1, 2, false},
    {"SMP0019", 102, 3, "VX-MB2-35", "35mm 2 Gang Metal Back Box", "E0203", "Each", "0.95", "0.12", 1, 2, false},
    {"SMP0020", 102, 3, "VX-DL1-35", "35mm 1 Gang Dry Lining Box", "E0203", "Each", "0.48", "0.12", 1, 2, false},
    {"SMP0021", 102, 3, "VX-RJ45-1", "Cat6 RJ45 1 Gang Data Outlet White", "E0201", "Each", "4.10", "0.30", 1, 3, false},
    {"SMP0022", 102, 3, "VX-TV-1", "TV and Satellite Coaxial Outlet White", "E0201", "Each", "3.40", "0.25", 1, 3, false},
    {"SMP0023", 101, 1, "LU-FRD6-40", "LED Fire Rated Downlight 6W 4000K", "E0301", "Each", "11.50", "0.40", 1, 2, true},
    {"SMP0024", 101, 1, "LU-FRD9-30", "LED Fire Rated Downlight 9W 3000K IP65", "E0301", "Each", "14.25", "0.40", 1, 2, false},
    {"SMP0025", 101, 2, "LU-PNL6060", "LED Panel 600x600 36W 4000K", "E0302", "Each", "28.90", "0.50", 1, 2, true},
    {"SMP0026", 101, 2, "LU-BAT1500", "LED Batten 1500mm 50W IP65", "E0302", "Each", "24.60", "0.60", 1, 2, false},
    {"SMP0027", 101, 2, "LU-BLK15-B", "LED Bulkhead 15W IP65 Black", "E0302", "Each", "16.80", "0.50", 1, 2, false},
    {"SMP0028", 101, 3, "LU-EMB3M", "LED Emergency Bulkhead 3 Hour Maintained", "E0303", "Each", "32.40", "0.60", 1, 2, false},
    {"SMP0029", 101, 3, "LU-EXIT-RM", "LED Emergency Exit Sign Running Man", "E0303", "Each", "38.75", "0.60", 1, 2, false},
    {"SMP0030", 101, 0, "LU-CR-WH", "Ceiling Rose and Lampholder White", "E0301", "Each", "1.85", "0.25", 1, 2, false},
    {"SMP0031", 101, 2, "LU-FL30-PIR", "LED Floodlight 30W with PIR Sensor", "E0302", "Each", "22.10", "0.75", 1, 2, false},
    {"SMP0032", 101, 0, "LU-LCB4", "Lighting Connector Box 4 Terminal", "E0301", "Each", "2.40", "0.20", 1, 2, false},
    {"SMP0033", 103, 1, "CT-PVC20-3", "20mm PVC Conduit White 3m", "E0401", "Length", "1.65", "0.30", 1, 2, false},
    {"SMP0034", 103, 1, "CT-PVC25-3", "25mm PVC Conduit White 3m", "E0401", "Length", "2.30", "0.35", 1, 2, false},
    {"SMP0035", 103, 1, "CT-TB20", "20mm PVC Through Box White", "E0401", "Each", "0.85", "0.15", 1, 2, false},
    {"SMP0036", 103, 1, "CT-SSB20", "20mm Spacer Bar Saddle", "E0401", "Each", "0.12", "0.05", 1, 2, false},
    {"SMP0037", 103, 2, "CT-MT1616", "Mini Trunking 16x16mm White 3m", "E0402", "Length", "1.95", "0.30", 1, 2, true},
    {"SMP0038", 103, 2, "CT-MT2516", "Mini Trunking 25x16mm White 3m", "E0402", "Length", "2.45", "0.30", 1, 2, false},
    {"SMP0039", 103, 2, "CT-T5050", "PVC Trunking 50x50mm 3m", "E0402", "Length", "7.80", "0.60", 1, 2, false},
    {"SMP0040", 103, 3, "CT-TRAY150", "Galvanised Cable Tray 150mm 3m", "E0403", "Length", "18.40", "0.90", 1, 3, false},
    {"SMP0041", 103, 3, "CT-TRAY300", "Galvanised Cable Tray 300mm 3m", "E0403", "Length", "31.20", "1.10", 1, 3, false},
    {"SMP0042", 103, 3, "CT-FB150", "Cable Tray Flat Bend 150mm", "E0403", "Each", "9.60", "0.40", 1, 3, false},
    {"SMP0043", 102, 4, "VX-CU10-DRCD", "10 Way Consumer Unit Dual RCD", "E0501", "Each", "78.00", "3.00", 1, 2, false},
    {"SMP0044", 102, 4, "VX-MCB-B6", "6A Type B MCB 6kA", "E0501", "Each", "3.20", "0.15", 1, 2, false},
    {"SMP0045", 102, 4, "VX-MCB-B32", "32A Type B MCB 6kA", "E0501", "Each", "3.20", "0.15", 1, 2, false},
    {"SMP0046", 102, 4, "VX-RCBO-40A", "40A 30mA Type A RCBO", "E0501", "Each", "18.90", "0.25", 1, 2, false},
    {"SMP0047", 102, 4, "VX-ISO100", "100A Double Pole Isolator", "E0501", "Each", "12.40", "0.50", 1, 2, false},
    {"SMP0048", 104, 1, "SG-SMK-M", "Mains Smoke Alarm with Battery Backup", "E0601", "Each", "14.60", "0.50", 1, 3, false},
    {"SMP0049", 104, 1, "SG-HT-M", "Mains Heat Alarm with Battery Backup", "E0601", "Each", "16.20", "0.50", 1, 3, false},
    {"SMP0050", 104, 1, "SG-CO-M", "Carbon Monoxide Alarm Mains", "E0601", "Each", "21.40", "0.50", 1, 3, false},
    {"SMP0051", 104, 1, "SG-MCP-R", "Fire Alarm Manual Call Point Red", "E0601", "Each", "9.80", "0.50", 1, 3, false},
    {"SMP0052", 104, 1, "SG-SND-R", "Fire Alarm Sounder Red", "E0601", "Each", "12.30", "0.50", 1, 3, false},
};

// The third assembly prices one metre of a 3 m trunking length. A qty of 0.3333 is a third of a
// length, plus one metre of cable.
const Assembly kAssemblies[] = {
    {"Double Socket Outlet Complete", "Each", {{"SMP0011", "1"}, {"SMP0019", "1"}, {"SMP0002", "5"}}},
    {"Downlight Point Complete", "Each", {{"SMP0023", "1"}, {"SMP0032", "1"}, {"SMP0001", "3"}}},
    {"Mini Trunking Run per Metre", "Metre", {{"SMP0037", "0.3333"}, {"SMP0001", "1"}}},
};

// Thin layer over QSqlQuery that builds parameterised INSERT and SELECT statements from a
// column-to-value map. It reports failure only by throwing DbError.
class Writer
{
public:
    // Holds a QSqlDatabase handle. Each query it runs uses that connection, and so runs inside any
    // transaction open on it.
    explicit Writer(QSqlDatabase db) : m_db(std::move(db)) {}

    // Inserts the row unless a row with the same key values exists; true when inserted.
    bool insert(const QString &table, const QVariantMap &row, const QStringList &key)
    {
        // With an empty key list the existence check is skipped and the row is always inserted.
        // PLANS and PLANSECTION rely on this.
        if (!key.isEmpty()) {
            // For key {CODE, SUBCODE} this builds "CODE = :CODE AND SUBCODE = :SUBCODE". Only
            // those key columns are bound from the row.
            QStringList where;
            for (const QString &k : key)
                where.append(QStringLiteral("%1 = :%1").arg(k));
            QSqlQuery q = run(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))),
                              row, key);
            // Any matching row means the data is already present, so nothing is written and the
            // caller sees false.
            if (q.next())
                return false;
        }
        // QVariantMap iterates in sorted key order, so names and values are built in the same
        // order and each column lines up with its own placeholder.
        QStringList names;
        QStringList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names.append(it.key());
            values.append(QLatin1Char(':') + it.key());
        }
        // Every column of the row is bound by name. A row with the key columns but nothing else
        // would still insert only those columns.
        run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
            row, names);
        return true;
    }

    // Prepares sql, binds each listed name from values as ":name", and executes it. It returns the
    // query positioned before its first row, so callers must call next() before reading. Any
    // prepare or exec failure throws, so a return always means success.
    QSqlQuery run(const QString &sql, const QVariantMap &values, const QStringList &names)
    {
        QSqlQuery q(m_db);
        // Results are read once, front to back, so the query need not keep rows for scrolling
        // back.
        q.setForwardOnly(true);
        // With high precision, Qt returns numeric columns without converting them to double.
        // Decimal::fromVariant can then read FIT1, COMTIME and MAINTTIME exactly.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.prepare(sql))
            fail(q, sql);
        // Only the names listed are bound. Insert passes just the key columns for its SELECT and
        // every column for its INSERT, so the placeholders and bindings match.
        for (const QString &n : names)
            q.bindValue(QLatin1Char(':') + n, values.value(n));
        if (!q.exec())
            fail(q, sql);
        return q;
    }

private:
    // Prefers the database's own message and falls back to Qt's combined error text when the
    // driver gives none. At most the first 120 characters of the statement are included, which
    // keeps long INSERTs readable in the message.
    [[noreturn]] static void fail(const QSqlQuery &q, const QString &sql)
    {
        QString text = q.lastError().databaseText().trimmed();
        if (text.isEmpty())
            text = q.lastError().text();
        throw DbError(QStringLiteral("Unable to add the sample data:\n%1\nStatement: %2").arg(text, sql.left(120)));
    }

    QSqlDatabase m_db;
};

// Wraps a decimal literal as the QVariant form Decimal uses for binding, so money and time columns
// are never written from a double.
QVariant dec(const char *text)
{
    return Decimal::fromString(QLatin1String(text)).toVariant();
}

// Writes the reference data in dependency order: suppliers first, then groups, ranges, commodity
// headings and details, then parts, and finally assemblies, which read back the parts just
// written. Each insert is keyed, so rows already present are left as they are.
void addCatalogue(Writer &w)
{
    // Supplier ID 2 is the default supplier for every group and range below, and it is the
    // preferred supplier of most parts.
    w.insert(QStringLiteral("SUPPLIER"),
             {{QStringLiteral("ID"), 2},
              {QStringLiteral("NAME"), QStringLiteral("Northgate Electrical Wholesale")},
              {QStringLiteral("SHORTDESC"), QStringLiteral("NEW")},
              {QStringLiteral("ADD1"), QStringLiteral("Unit 9, Northgate Trade Park")},
              {QStringLiteral("TOWN"), QStringLiteral("Portbridge")},
              {QStringLiteral("POSTCODE"), QStringLiteral("PB1 4NW")},
              {QStringLiteral("PHONE"), QStringLiteral("01632 960 100")},
              {QStringLiteral("EMAIL"), QStringLiteral("sales@northgate-electrical.example")},
              {QStringLiteral("ACCOUNT"), QStringLiteral("NEW001")},
              {QStringLiteral("TITLE"), QStringLiteral("Ms")},
              {QStringLiteral("FIRST_NAME"), QStringLiteral("Priya")},
              {QStringLiteral("LAST_NAME"), QStringLiteral("Shah")}},
             {QStringLiteral("ID")});
    // Supplier ID 3 is the preferred supplier of the data cable, outlet, armoured cable, tray and
    // fire alarm parts.
    w.insert(QStringLiteral("SUPPLIER"),
             {{QStringLiteral("ID"), 3},
              {QStringLiteral("NAME"), QStringLiteral("City Cable & Data Supplies")},
              {QStringLiteral("SHORTDESC"), QStringLiteral("CCD")},
              {QStringLiteral("ADD1"), QStringLiteral("42 Foundry Lane")},
              {QStringLiteral("TOWN"), QStringLiteral("Portbridge")},
              {QStringLiteral("POSTCODE"), QStringLiteral("PB2 8CL")},
              {QStringLiteral("PHONE"), QStringLiteral("01632 960 200")},
              {QStringLiteral("EMAIL"), QStringLiteral("orders@citycable.example")},
              {QStringLiteral("ACCOUNT"), QStringLiteral("CCD014")},
              {QStringLiteral("TITLE"), QStringLiteral("Mr")},
              {QStringLiteral("FIRST_NAME"), QStringLiteral("Owen")},
              {QStringLiteral("LAST_NAME"), QStringLiteral("Price")}},
             {QStringLiteral("ID")});

    // One MAN row per group, keyed by CODE, with supplier 2 as default and no discount.
    for (const Group &g : kGroups) {
        QVariantMap row = {{QStringLiteral("CODE"), g.code},
                           {QStringLiteral("DESCRIPTION"), QLatin1String(g.description)},
                           {QStringLiteral("SHORTDESC"), QLatin1String(g.shortDesc)},
                           {QStringLiteral("WEB"), QLatin1String(g.web)},
                           {QStringLiteral("SUPDEFAULTID"), 2},
                           {QStringLiteral("PDISC"), dec("0")},
                           {QStringLiteral("FAVORITE"), 0},
                           {QStringLiteral("SELECTED"), QStringLiteral("N")},
                           {QStringLiteral("USEDISCOUNTBAND"), QStringLiteral("N")}};
        // The group rows carry ten supplier slots, SUP1ID to SUP10ID, each paired with DISC1 to
        // DISC10. Every slot is filled with supplier 1 and a zero discount.
        for (int i = 1; i <= 10; ++i) {
            row.insert(QStringLiteral("SUP%1ID").arg(i), 1);
            row.insert(QStringLiteral("DISC%1").arg(i), dec("0"));
        }
        // Keyed by CODE, so a group code that is already in MAN keeps its existing row.
        w.insert(QStringLiteral("MAN"), row, {QStringLiteral("CODE")});
    }
    // The group is found by a linear scan. With unique group codes, exactly one entry matches.
    for (const SubRange &s : kSubRanges) {
        const Group *group = nullptr;
        for (const Group &g : kGroups)
            if (g.code == s.code)
                group = &g;
        QVariantMap row = {{QStringLiteral("CODE"), s.code},
                           {QStringLiteral("SUBCODE"), s.subCode},
                           {QStringLiteral("DESCRIPTION"), QLatin1String(s.description)},
                           {QStringLiteral("SHORTDESC"), QLatin1String(group->shortDesc)},
                           {QStringLiteral("SUPDEFAULTID"), 2},
                           {QStringLiteral("PDISC"), dec("0")},
                           {QStringLiteral("FAVORITE"), 0}};
        // The same ten supplier and discount slots as the group rows.
        for (int i = 1; i <= 10; ++i) {
            row.insert(QStringLiteral("SUP%1ID").arg(i), 1);
            row.insert(QStringLiteral("DISC%1").arg(i), dec("0"));
        }
        // The key is the pair, because subCode 0 to 4 repeats across groups.
        w.insert(QStringLiteral("MANSUB"), row, {QStringLiteral("CODE"), QStringLiteral("SUBCODE")});
    }

    // Three-character commodity headings. Each COMS detail below points back to one of them
    // through its first three characters.
    const QList<QPair<QString, QString>> commodityGroups = {
        {QStringLiteral("E01"), QStringLiteral("Cables")},
        {QStringLiteral("E02"), QStringLiteral("Wiring Accessories")},
        {QStringLiteral("E03"), QStringLiteral("Luminaires")},
        {QStringLiteral("E04"), QStringLiteral("Containment")},
        {QStringLiteral("E05"), QStringLiteral("Distribution")},
        {QStringLiteral("E06"), QStringLiteral("Fire and Security")},
    };
    for (const auto &[code, description] : commodityGroups)
        w.insert(QStringLiteral("COMP"), {{QStringLiteral("CODE"), code}, {QStringLiteral("DESCRIPTION"), description}},
                 {QStringLiteral("CODE")});
    const QList<QPair<QString, QString>> commodities = {
        {QStringLiteral("E0101"), QStringLiteral("Flat and Flexible Cables")},
        {QStringLiteral("E0102"), QStringLiteral("Armoured Cables")},
        {QStringLiteral("E0103"), QStringLiteral("Data and Coaxial Cables")},
        {QStringLiteral("E0201"), QStringLiteral("Socket Outlets")},
        {QStringLiteral("E0202"), QStringLiteral("Switches")},
        {QStringLiteral("E0203"), QStringLiteral("Boxes")},
        {QStringLiteral("E0301"), QStringLiteral("Downlights and Fittings")},
        {QStringLiteral("E0302"), QStringLiteral("Commercial Luminaires")},
        {QStringLiteral("E0303"), QStringLiteral("Emergency Luminaires")},
        {QStringLiteral("E0401"), QStringLiteral("Conduit")},
        {QStringLiteral("E0402"), QStringLiteral("Trunking")},
        {QStringLiteral("E0403"), QStringLiteral("Cable Tray")},
        {QStringLiteral("E0501"), QStringLiteral("Consumer Units and Protection")},
        {QStringLiteral("E0601"), QStringLiteral("Detection and Alarm")},
    };
    // CODEMAIN is the heading prefix: "E0403".left(3) gives "E04", Containment. Only CODEDETAIL is
    // the key.
    for (const auto &[code, description] : commodities)
        w.insert(QStringLiteral("COMS"),
                 {{QStringLiteral("CODEMAIN"), code.left(3)},
                  {QStringLiteral("CODEDETAIL"), code},
                  {QStringLiteral("DESCRIPTION"), description}},
                 {QStringLiteral("CODEDETAIL")});

    // Every part is stamped with today's date as its price date, so DATED differs from one run to
    // the next.
    const QDate priced = QDate::currentDate();
    // NET1 is a list price derived from the NET2 cost by a 40% uplift.
    const Decimal listUplift = Decimal::fromString(QStringLiteral("1.4"));
    for (const Part &p : kParts) {
        // Each part's group is looked up so its short description can be stored as MANDESC.
        const Group *group = nullptr;
        for (const Group &g : kGroups)
            if (g.code == p.manufacturer)
                group = &g;
        // cost and fit are parsed as Decimal to keep the derived prices and times exact.
        const Decimal cost = Decimal::fromString(QLatin1String(p.cost));
        const Decimal fit = Decimal::fromString(QLatin1String(p.fit));
        // The derived values for SMP0001, with cost 0.62, fit 0.05 and pack 100, are: NET1 = 0.62
        // × 1.4 = 0.868, rounded to 0.87; CARTONCOST = 0.62 × 100 = 62.00; all three FIT columns =
        // 0.05; COMTIME = 0.05 × 0.1 = 0.005; MAINTTIME = 0.05 × 0.05 = 0.0025.
        QVariantMap row = {
            {QStringLiteral("UN"), QLatin1String(p.un)},
            {QStringLiteral("MANUFACTURER"), p.manufacturer},
            {QStringLiteral("RANGE"), p.range},
            {QStringLiteral("CATALOGUE"), QLatin1String(p.catalogue)},
            {QStringLiteral("MANDESC"), QLatin1String(group->shortDesc)},
            {QStringLiteral("DESCRIPTION"), QLatin1String(p.description)},
            {QStringLiteral("COMMODITY"), QLatin1String(p.commodity)},
            {QStringLiteral("NET1"), (cost * listUplift).rounded(2).toVariant()},
            {QStringLiteral("NET2"), cost.toVariant()},
            {QStringLiteral("FIT1"), fit.toVariant()},
            {QStringLiteral("FIT2"), fit.toVariant()},
            {QStringLiteral("FIT3"), fit.toVariant()},
            {QStringLiteral("COMTIME"), (fit * Decimal::fromString(QStringLiteral("0.1"))).toVariant()},
            {QStringLiteral("MAINTTIME"), (fit * Decimal::fromString(QStringLiteral("0.05"))).toVariant()},
            {QStringLiteral("FIX"), QStringLiteral("1")},
            {QStringLiteral("MATTYPE"), 1},
            {QStringLiteral("LABTYPE"), 1},
            {QStringLiteral("ITEM_TYPE"), QStringLiteral("N")},
            {QStringLiteral("TOM"), QLatin1String(p.tom)},
            {QStringLiteral("DATED"), priced},
            {QStringLiteral("PKQTY"), Decimal::fromInt(p.pack).toVariant()},
            {QStringLiteral("PREFSUP"), p.supplier},
            {QStringLiteral("PDISC"), dec("0")},
            {QStringLiteral("MAINTAINED"), 1},
            {QStringLiteral("UPDATE_RANGE"), QStringLiteral("F")},
            {QStringLiteral("FAVORITE"), p.favourite ? 1 : 0},
            {QStringLiteral("CARTONCOST"), (cost * Decimal::fromInt(p.pack)).toVariant()},
            {QStringLiteral("AGREED_PRICE"), dec("0")},
        };
        // Keyed by UN, so an existing part keeps its prices and is not updated.
        w.insert(QStringLiteral("PART"), row, {QStringLiteral("UN")});
    }

    for (const Assembly &a : kAssemblies) {
        // Keyed by NAME. The ID is assigned by the database, not supplied here.
        const bool added = w.insert(QStringLiteral("ASS"),
                                    {{QStringLiteral("NAME"), QLatin1String(a.name)}, {QStringLiteral("UOM"), QLatin1String(a.uom)}},
                                    {QStringLiteral("NAME")});
        // An assembly that already exists keeps its current lines. None are added to it, so its
        // contents are never duplicated.
        if (!added)
            continue;
        // The new row's ID is read back by name. This works because the insert just checked that
        // no other row has this name.
        QSqlQuery id = w.run(QStringLiteral("SELECT ID FROM ASS WHERE NAME = :NAME"),
                             {{QStringLiteral("NAME"), QLatin1String(a.name)}}, {QStringLiteral("NAME")});
        id.next();
        const int assId = id.value(0).toInt();
        // Each line is keyed by (ASSID, UN), so the same part cannot appear twice in one assembly.
        for (const AssemblyLine &l : a.lines) {
            // Times are copied from the part, as when a line is added in the program.
            QSqlQuery part = w.run(QStringLiteral("SELECT FIT1, COMTIME, MAINTTIME FROM PART WHERE UN = :UN"),
                                   {{QStringLiteral("UN"), QLatin1String(l.un)}}, {QStringLiteral("UN")});
            QVariantMap row = {{QStringLiteral("ASSID"), assId},
                               {QStringLiteral("UN"), QLatin1String(l.un)},
                               {QStringLiteral("QTY"), dec(l.qty)},
                               {QStringLiteral("AVAILABLE"), 1}};
            // If the part is not found, FIT, COM and MAINT are left out of the INSERT entirely
            // rather than bound as values.
            if (part.next()) {
                row.insert(QStringLiteral("FIT"), Decimal::fromVariant(part.value(0)).toVariant());
                row.insert(QStringLiteral("COM"), Decimal::fromVariant(part.value(1)).toVariant());
                row.insert(QStringLiteral("MAINT"), Decimal::fromVariant(part.value(2)).toVariant());
            }
            // For "Downlight Point Complete" this writes three lines: the downlight with qty 1,
            // the connector box with qty 1, and 1.5 mm cable with qty 3. Each line gets its part's
            // FIT1 (0.40, 0.20 and 0.05) and the derived commissioning and maintenance times.
            w.insert(QStringLiteral("ASSDETAIL"), row, {QStringLiteral("ASSID"), QStringLiteral("UN")});
        }
    }
}

// The client and site names are used both in the database rows and in the drawing's title block,
// so the two stay in step.
const char *const kClient = "Harbour View Developments Ltd";
const char *const kSite = "Unit 4 Riverside Business Park";

// Writes the people and the sample job. The customer and site come first, then the plan header and
// its matching estimate header, then the plan image and one plan section linked to it. Dates are
// taken from today, so the required date is always three weeks ahead.
void addContactsAndProject(Writer &w)
{
    const QDate today = QDate::currentDate();
    // Keyed by NAME, so an existing customer with this name is kept unchanged.
    w.insert(QStringLiteral("CUSTOMER"),
             {{QStringLiteral("NAME"), QLatin1String(kClient)},
              {QStringLiteral("ADD1"), QStringLiteral("14 Quayside Road")},
              {QStringLiteral("ADD2"), QStringLiteral("Marina Quarter")},
              {QStringLiteral("TOWN"), QStringLiteral("Portbridge")},
              {QStringLiteral("COUNTY"), QStringLiteral("Westshire")},
              {QStringLiteral("POSTCODE"), QStringLiteral("PB3 7QY")},
              {QStringLiteral("PHONE"), QStringLiteral("01632 960 418")},
              {QStringLiteral("EMAIL"), QStringLiteral("projects@harbourview.example")},
              {QStringLiteral("TITLE"), QStringLiteral("Mrs")},
              {QStringLiteral("FIRST_NAME"), QStringLiteral("Elena")},
              {QStringLiteral("LAST_NAME"), QStringLiteral("Marsh")},
              {QStringLiteral("CONTACT"), QStringLiteral("Mrs Elena Marsh")},
              {QStringLiteral("ACCOUNT"), QStringLiteral("HARB001")}},
             {QStringLiteral("NAME")});
    // Keyed by NAME. The site contact differs from the client contact.
    w.insert(QStringLiteral("SITE"),
             {{QStringLiteral("NAME"), QLatin1String(kSite)},
              {QStringLiteral("ADD1"), QStringLiteral("Riverside Way")},
              {QStringLiteral("TOWN"), QStringLiteral("Portbridge")},
              {QStringLiteral("COUNTY"), QStringLiteral("Westshire")},
              {QStringLiteral("POSTCODE"), QStringLiteral("PB5 2RL")},
              {QStringLiteral("PHONE"), QStringLiteral("01632 960 772")},
              {QStringLiteral("EMAIL"), QStringLiteral("site@harbourview.example")},
              {QStringLiteral("TITLE"), QStringLiteral("Mr")},
              {QStringLiteral("FIRST_NAME"), QStringLiteral("Tom")},
              {QStringLiteral("LAST_NAME"), QStringLiteral("Hale")},
              {QStringLiteral("CONTACT"), QStringLiteral("Mr Tom Hale")}},
             {QStringLiteral("NAME")});

    // The note text matches the drawing's real parameters, 1:50 on A4 at 200 dpi. It tells the
    // user how to set the scale before measuring.
    const QString note = QStringLiteral(
        "Sample project: electrical fit-out of the ground floor of an office unit. The drawing is "
        "ISO A4 at 1:50, scanned at 200 dpi: choose the sheet size and scale, or calibrate it, then "
        "pick a part or an assembly and measure.");
    // The client and site fields are flattened into numbered columns (CLIENT2 to CLIENT6, SITE2
    // and SITE4 to SITE6) instead of pointing at the CUSTOMER and SITE rows.
    const QVariantMap header = {
        {QStringLiteral("PROJECT"), QLatin1String(kProject)},
        {QStringLiteral("DATED"), today},
        {QStringLiteral("DATEREQUIRED"), today.addDays(21)},
        {QStringLiteral("ESTIMATOR"), QStringLiteral("Sample Estimator")},
        {QStringLiteral("CLIENT"), QLatin1String(kClient)},
        {QStringLiteral("CLIENT2"), QStringLiteral("14 Quayside Road")},
        {QStringLiteral("CLIENT3"), QStringLiteral("Marina Quarter")},
        {QStringLiteral("CLIENT4"), QStringLiteral("Portbridge")},
        {QStringLiteral("CLIENT5"), QStringLiteral("Westshire")},
        {QStringLiteral("CLIENT6"), QStringLiteral("PB3 7QY")},
        {QStringLiteral("CLIENT_CONTACT"), QStringLiteral("Mrs Elena Marsh")},
        {QStringLiteral("CLIENT_PHONE"), QStringLiteral("01632 960 418")},
        {QStringLiteral("CLIENT_EMAIL"), QStringLiteral("projects@harbourview.example")},
        {QStringLiteral("SITE"), QLatin1String(kSite)},
        {QStringLiteral("SITE2"), QStringLiteral("Riverside Way")},
        {QStringLiteral("SITE4"), QStringLiteral("Portbridge")},
        {QStringLiteral("SITE5"), QStringLiteral("Westshire")},
        {QStringLiteral("SITE6"), QStringLiteral("PB5 2RL")},
        {QStringLiteral("SITE_CONTACT"), QStringLiteral("Mr Tom Hale")},
        {QStringLiteral("SITE_PHONE"), QStringLiteral("01632 960 772")},
        {QStringLiteral("SITE_EMAIL"), QStringLiteral("site@harbourview.example")},
        {QStringLiteral("NOTE"), note},
        {QStringLiteral("LASTOPENED"), QDateTime::currentDateTime()},
    };
    // Keyed by PROJECT. add() has already checked that this project is absent, so this normally
    // inserts.
    w.insert(QStringLiteral("PLANHEADER"), header, {QStringLiteral("PROJECT")});

    // The same job as an estimate of the estimating module, for the estimate search.
    QVariantMap estimate = {
        {QStringLiteral("ESTIMATE"), QLatin1String(kProject)},
        {QStringLiteral("ESTIMATOR"), QStringLiteral("Sample Estimator")},
        {QStringLiteral("DATESTART"), today},
        {QStringLiteral("DATEREQUIRED"), today.addDays(21)},
        {QStringLiteral("STATUS"), QStringLiteral("Pricing")},
        {QStringLiteral("CLIENT"), QLatin1String(kClient)},
        {QStringLiteral("CLIENT_TITLE"), QStringLiteral("Mrs")},
        {QStringLiteral("CLIENT_FIRST_NAME"), QStringLiteral("Elena")},
        {QStringLiteral("CLIENT_LAST_NAME"), QStringLiteral("Marsh")},
        {QStringLiteral("BUDGETCOST"), dec("0")},
        {QStringLiteral("LASTOPENED"), QDateTime::currentDateTime()},
    };
    // Seventeen contact, address and note columns are copied from the plan header, so the estimate
    // shows the same client and site details.
    for (const QString &k : {QStringLiteral("CLIENT2"), QStringLiteral("CLIENT3"), QStringLiteral("CLIENT4"),
                             QStringLiteral("CLIENT5"), QStringLiteral("CLIENT6"), QStringLiteral("CLIENT_CONTACT"),
                             QStringLiteral("CLIENT_PHONE"), QStringLiteral("CLIENT_EMAIL"), QStringLiteral("SITE"),
                             QStringLiteral("SITE2"), QStringLiteral("SITE4"), QStringLiteral("SITE5"),
                             QStringLiteral("SITE6"), QStringLiteral("SITE_CONTACT"), QStringLiteral("SITE_PHONE"),
                             QStringLiteral("SITE_EMAIL"), QStringLiteral("NOTE")})
        estimate.insert(k, header.value(k));
    // Keyed by ESTIMATE, which holds the same value as PROJECT.
    w.insert(QStringLiteral("HEADER"), estimate, {QStringLiteral("ESTIMATE")});

    // The plan is drawn at run time rather than stored, then encoded by PlanImage::encode into the
    // IMG column.
    const QImage plan = drawPlan();
    // An empty key list means this row is always inserted. Zero calibration factors together with
    // CALIBRATED 0 leave the plan uncalibrated for the user to set.
    w.insert(QStringLiteral("PLANS"),
             {{QStringLiteral("PROJECT"), QLatin1String(kProject)},
              {QStringLiteral("DESCRIPTION"), QStringLiteral("Ground Floor - Electrical Layout")},
              {QStringLiteral("IMG"), PlanImage::encode(plan)},
              {QStringLiteral("SCREENSCALE"), dec("100")},
              {QStringLiteral("ROTATION"), dec("0")},
              {QStringLiteral("CALIBRATED"), 0},
              {QStringLiteral("CALIBRATIONFACTORX"), dec("0")},
              {QStringLiteral("CALIBRATIONFACTORY"), dec("0")},
              {QStringLiteral("CALIBRATIONFACTORXY"), dec("0")},
              {QStringLiteral("NEXTMULTILINEID"), 0},
              {QStringLiteral("RESIZED"), 0},
              {QStringLiteral("DRAWINGSCALE"), 4}, // "1:50"
              {QStringLiteral("DRAWINGSIZE"), 4},  // "ISO A4"
              {QStringLiteral("DPI"), kDpi},
              {QStringLiteral("SECTIONID"), 0}},
             {});
    // PLANS gets its ID from the database, so the newest plan for this project, the largest ID, is
    // taken as the one just inserted.
    QSqlQuery plans = w.run(QStringLiteral("SELECT MAX(ID) FROM PLANS WHERE PROJECT = :PROJECT"),
                            {{QStringLiteral("PROJECT"), QLatin1String(kProject)}}, {QStringLiteral("PROJECT")});
    plans.next();
    // Always inserted, with PLANID linking the section to the plan row above.
    w.insert(QStringLiteral("PLANSECTION"),
             {{QStringLiteral("PROJECT"), QLatin1String(kProject)},
              {QStringLiteral("PLANID"), plans.value(0).toInt()},
              {QStringLiteral("DESCRIPTION"), QStringLiteral("UnSpecified")}},
             {});
}

} // namespace

// Returns the date and time at which this file was built, from the standard __DATE__ and __TIME__
// macros. The value changes whenever the file is rebuilt.
QByteArray fingerprint()
{
    return QByteArrayLiteral(__DATE__ " " __TIME__);
}

// Adds all the sample data in one transaction. It returns false without writing anything when the
// sample project already has a plan header, and true once everything is committed. Any database
// error throws DbError, after rolling back what was written.
bool add(QSqlDatabase db)
{
    // One Writer serves both the pre-check and the inserts, so all of them go through the same
    // connection and transaction.
    Writer w(db);
    {
        // The check runs before the transaction is opened. The plan header stands for the whole
        // sample set, so partial earlier data elsewhere does not block a run.
        QSqlQuery there = w.run(QStringLiteral("SELECT 1 FROM PLANHEADER WHERE PROJECT = :PROJECT"),
                                {{QStringLiteral("PROJECT"), QLatin1String(kProject)}}, {QStringLiteral("PROJECT")});
        if (there.next())
            return false;
    }
    // Opening the transaction first means any exception below leaves the database as it was.
    if (!db.transaction())
        throw DbError(QStringLiteral("Unable to add the sample data:\n%1").arg(db.lastError().text()));
    // Both writers throw on any SQL failure. The catch-all also covers a failed commit and any
    // other exception, rolls back, and rethrows it unchanged to the caller.
    try {
        addCatalogue(w);
        addContactsAndProject(w);
        // A commit that fails is reported like any other failure, and it also reaches the rollback
        // below.
        if (!db.commit())
            throw DbError(QStringLiteral("Unable to add the sample data:\n%1").arg(db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The drawing: a 12 m x 8 m office unit at 1:50 on ISO A4 (297 x 210 mm) at 200 dpi.

namespace {

// At 200 dpi, one metre of paper is 200 / 0.0254 ≈ 7874 px. At 1:50, one real metre is a fiftieth
// of that, ≈ 157.48 px.
constexpr double kPxPerMetre = kDpi / 0.0254 / 50.0; // 157.48
// The plan's (0, 0) corner sits 150 px in from the left and top edges of the image, inside the 40
// px sheet border.
constexpr double kOriginX = 150;
constexpr double kOriginY = 150;

// Maps plan metres to image pixels, with y growing downwards. For example, at(12, 8) = (150 +
// 1889.8, 150 + 1259.8) ≈ (2039.8, 1409.8).
QPointF at(double x, double y)
{
    return {kOriginX + x * kPxPerMetre, kOriginY + y * kPxPerMetre};
}

// Corners may be passed in any order, because normalized() makes the width and height positive.
QRectF box(double x1, double y1, double x2, double y2)
{
    return QRectF(at(x1, y1), at(x2, y2)).normalized();
}

// The font size is in pixels, so text keeps the same size on the image whatever the device's dpi.
QFont font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

const QColor kWall(60, 60, 60);
const QColor kInk(20, 20, 20);
const QColor kElectric(200, 30, 30);

// A door opening in a wall from (x, y) along the wall, `width` metres, swinging to `side`.
void door(QPainter &p, double x, double y, double width, bool horizontalWall, double thickness, int swing)
{
    // The opening is the wall's own thickness across (0.3 m outer, 0.1 m partition) and `width`
    // metres along the wall.
    const QRectF gap = horizontalWall ? box(x, y, x + width, y + thickness) : box(x, y, x + thickness, y + width);
    // Clears the wall where the door is. The cleared rectangle reaches one pixel beyond the gap
    // above and below.
    p.fillRect(gap.adjusted(0, -1, 0, 1), Qt::white);
    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::NoBrush);
    // The leaf length and arc radius equal the door width, converted to pixels.
    const double r = width * kPxPerMetre;
    // Hinge placement: for swing +1 the hinge is on the wall face with the larger coordinate and
    // the leaf opens down or right; for swing -1 the hinge is on the face with the smaller
    // coordinate and the leaf opens up or left.
    if (horizontalWall) {
        const QPointF hinge = at(x, swing > 0 ? y + thickness : y);
        const QPointF leafEnd = hinge + QPointF(0, swing * r);
        p.drawLine(hinge, leafEnd);
        QRectF arc(hinge.x() - r, hinge.y() - r, 2 * r, 2 * r);
        p.setPen(QPen(kInk, 2, Qt::DashLine));
        // Qt angles are in sixteenths of a degree, counter-clockwise from three o'clock. A span of
        // -90° sweeps down from the closed position to the leaf, and +90° sweeps up.
        p.drawArc(arc, 0, swing > 0 ? -90 * 16 : 90 * 16);
    } else {
        const QPointF hinge = at(swing > 0 ? x + thickness : x, y);
        const QPointF leafEnd = hinge + QPointF(swing * r, 0);
        p.drawLine(hinge, leafEnd);
        QRectF arc(hinge.x() - r, hinge.y() - r, 2 * r, 2 * r);
        p.setPen(QPen(kInk, 2, Qt::DashLine));
        // On a vertical wall the closed position points down. The arc runs from three o'clock down
        // for swing +1, and from nine o'clock down for swing -1.
        p.drawArc(arc, swing > 0 ? 0 : 180 * 16, swing > 0 ? -90 * 16 : 90 * 16);
    }
}

// Draws a window as a white rectangle across a 0.3 m outer wall, outlined, with a centre line
// along its length.
void window(QPainter &p, double x, double y, double length, bool horizontalWall)
{
    // Matches the external wall thickness, so a window placed on the wall line at 0, 7.7 or 11.7
    // cuts right through the wall.
    const double t = 0.3;
    const QRectF r = horizontalWall ? box(x, y, x + length, y + t) : box(x, y, x + t, y + length);
    p.fillRect(r, Qt::white);
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    if (horizontalWall)
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    else
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
}

// The room's name and floor area, centred at labelX (metres) when given.
void room(QPainter &p, const QString &name, double x1, double y1, double x2, double y2, double labelX = -1)
{
    // The label is centred in the room unless labelX moves it sideways. The corridor uses this to
    // place its label at 4.0 m instead of its midpoint.
    QRectF r = box(x1, y1, x2, y2);
    if (labelX >= 0)
        r.moveCenter(QPointF(at(labelX, 0).x(), r.center().y()));
    p.setPen(kInk);
    p.setFont(font(30, true));
    // The area comes from the coordinates as given. The open plan office, 6.7 × 3.7 m, shows "24.8
    // m²".
    const QString area = QStringLiteral("%1 m\u00B2").arg((x2 - x1) * (y2 - y1), 0, 'f', 1);
    // A 400 × 40 px box ends at the centre line for the name, and the area sits in the same box 40
    // px lower.
    const QRectF label(r.center().x() - 200, r.center().y() - 40, 400, 40);
    p.drawText(label, Qt::AlignCenter, name.toUpper());
    p.setFont(font(24));
    p.drawText(label.translated(0, 40), Qt::AlignCenter, area);
}

// Draws a downlight as a 16 px circle crossed by two diagonals.
void light(QPainter &p, double x, double y)
{
    const QPointF c = at(x, y);
    p.setPen(QPen(kElectric, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 16, 16);
    p.drawLine(c + QPointF(-11, -11), c + QPointF(11, 11));
    p.drawLine(c + QPointF(-11, 11), c + QPointF(11, -11));
}

// Draws an LED panel as a 60 px square with one diagonal.
void panel(QPainter &p, double x, double y)
{
    const QPointF c = at(x, y);
    p.setPen(QPen(kElectric, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(c - QPointF(30, 30), QSizeF(60, 60)));
    p.drawLine(c + QPointF(-30, -30), c + QPointF(30, 30));
}

// A double socket against a wall; `facing` is the unit direction into the room.
void socket(QPainter &p, double x, double y, QPointF facing)
{
    // Drawn in a local frame that is saved and restored, so the rotation does not carry over to
    // later drawing.
    p.save();
    p.translate(at(x, y));
    // Rotates local "down" onto `facing`. Facing (0, 1) gives 0°, (1, 0) gives -90°, (0, -1) gives
    // 180° and (-1, 0) gives 90°.
    p.rotate(std::atan2(-facing.x(), facing.y()) * 180.0 / M_PI);
    p.setPen(QPen(kElectric, 3));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(-18, 0), QPointF(18, 0));
    // A 0° start with a -180° span draws the lower half-circle, so the bump and the two legs point
    // into the room, away from the wall line.
    p.drawArc(QRectF(-18, -18, 36, 36), 0, -180 * 16);
    p.drawLine(QPointF(-7, 18), QPointF(-7, 32));
    p.drawLine(QPointF(7, 18), QPointF(7, 32));
    p.restore();
}

// Draws a switch as a filled dot with a short stroke up and to the right.
void switchPoint(QPainter &p, double x, double y)
{
    const QPointF c = at(x, y);
    p.setPen(QPen(kElectric, 3));
    p.setBrush(kElectric);
    p.drawEllipse(c, 8, 8);
    p.drawLine(c, c + QPointF(22, -22));
}

} // namespace

// Paints the whole sheet in layers. Later layers overwrite earlier ones: the border, then walls,
// then the window and door openings cut into them, room labels, electrical symbols, dimensions,
// scale bar, north point, legend and title block.
QImage drawPlan()
{
    // ISO A4 landscape at the scan resolution: 11.69 x 8.27 inches.
    QImage image(qRound(11.69 * kDpi), qRound(8.27 * kDpi), QImage::Format_RGB32);
    // The image is 2338 × 1654 px and starts white. The walls are painted on top and then partly
    // cleared again.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Sheet border.
    p.setPen(QPen(kInk, 4));
    // The border is inset 40 px on every side.
    p.drawRect(QRectF(40, 40, image.width() - 80, image.height() - 80));

    // External walls (300 mm) and partitions (100 mm).
    p.fillRect(box(0, 0, 12, 8), kWall);
    // A solid 12 × 8 m block with the inner area cleared 0.3 m in leaves the 300 mm external
    // walls.
    p.fillRect(box(0.3, 0.3, 11.7, 7.7), Qt::white);
    // Partition rectangles are 0.1 m thick. Those at y 4.0 and 5.3 bound the corridor, and the
    // vertical ones split the rooms off it.
    const QList<QRectF> partitions = {
        box(7.0, 0.3, 7.1, 4.0),  box(0.3, 4.0, 11.7, 4.1), box(0.3, 5.3, 11.7, 5.4), box(4.0, 5.4, 4.1, 7.7),
        box(7.5, 5.4, 7.6, 7.7),  box(9.0, 5.4, 9.1, 7.7),  box(10.4, 5.4, 10.5, 7.7),
    };
    for (const QRectF &r : partitions)
        p.fillRect(r, kWall);

    // Windows in the external walls.
    window(p, 1.0, 0, 2.0, true);
    // The windows are painted after the walls, so their white fill opens the wall.
    window(p, 4.2, 0, 2.0, true);
    window(p, 8.3, 0, 2.4, true);
    window(p, 0, 1.2, 1.8, false);
    window(p, 11.7, 1.2, 1.8, false);
    window(p, 4.8, 7.7, 1.6, true);

    // Doors: entrance in the front wall, the rest off the corridor.
    door(p, 1.6, 7.7, 1.0, true, 0.3, -1);
    // Corridor doors have 0.1 m thickness to match the partitions. Doors in the y 4.0 wall swing
    // up into the rooms, and those in the y 5.3 wall swing down.
    door(p, 2.0, 4.0, 0.9, true, 0.1, -1);
    door(p, 8.5, 4.0, 0.9, true, 0.1, -1);
    door(p, 5.2, 5.3, 0.9, true, 0.1, 1);
    door(p, 7.9, 5.3, 0.8, true, 0.1, 1);
    door(p, 9.3, 5.3, 0.8, true, 0.1, 1);
    door(p, 10.7, 5.3, 0.8, true, 0.1, 1);
    door(p, 1.2, 5.3, 0.9, true, 0.1, 1);
    // The side door is in the left outer wall and opens to the right, into the corridor.
    door(p, 0, 4.25, 0.9, false, 0.3, 1);

    // Room labels come after the walls so the text sits over the white floor areas.
    room(p, QStringLiteral("Open Plan Office"), 0.3, 0.3, 7.0, 4.0);
    room(p, QStringLiteral("Meeting Room"), 7.1, 0.3, 11.7, 4.0);
    room(p, QStringLiteral("Corridor"), 0.3, 4.1, 11.7, 5.3, 4.0);
    room(p, QStringLiteral("Reception"), 0.3, 5.4, 4.0, 7.7);
    room(p, QStringLiteral("Kitchen"), 4.1, 5.4, 7.5, 7.7);
    // The three small rooms are too narrow for the area label, so only their names are drawn.
    p.setFont(font(22, true));
    p.setPen(kInk);
    p.drawText(box(7.6, 6.3, 9.0, 6.7), Qt::AlignCenter, QStringLiteral("WC 1"));
    p.drawText(box(9.1, 6.3, 10.4, 6.7), Qt::AlignCenter, QStringLiteral("WC 2"));
    p.drawText(box(10.5, 6.3, 11.7, 6.7), Qt::AlignCenter, QStringLiteral("STORE"));

    // Electrical layout: panels, downlights, sockets and switches.
    for (double x : {1.4, 3.65, 5.9})
        for (double y : {1.2, 3.0})
            panel(p, x, y);
    // Both loops place a grid of panels, three columns by two rows in the office and two by two in
    // the meeting room.
    for (double x : {8.2, 10.6})
        for (double y : {1.2, 3.0})
            panel(p, x, y);
    // A row of downlights along the corridor at y 4.7, roughly midway between its walls at 4.1 and
    // 5.3.
    for (double x : {1.0, 3.0, 5.0, 7.0, 9.0, 11.0})
        light(p, x, 4.7);
    for (double x : {1.2, 2.9})
        light(p, x, 6.6);
    for (double x : {5.0, 6.6})
        light(p, x, 6.6);
    light(p, 8.3, 6.9);
    light(p, 9.75, 6.9);
    light(p, 11.1, 6.9);
    // Sockets sit 0.05 m in from a wall face, with `facing` pointing into the room. These face
    // down from the front wall, and the next row faces up from the y 4.0 partition.
    for (double x : {1.2, 3.4, 5.6})
        socket(p, x, 0.35, QPointF(0, 1));
    for (double x : {1.2, 3.4, 5.6})
        socket(p, x, 3.95, QPointF(0, -1));
    socket(p, 0.35, 2.6, QPointF(1, 0));
    socket(p, 7.15, 2.0, QPointF(1, 0));
    socket(p, 11.65, 3.2, QPointF(-1, 0));
    socket(p, 9.5, 3.95, QPointF(0, -1));
    socket(p, 0.35, 6.6, QPointF(1, 0));
    socket(p, 4.5, 7.65, QPointF(0, -1));
    socket(p, 6.9, 7.65, QPointF(0, -1));
    socket(p, 7.45, 6.2, QPointF(-1, 0));
    // Switch positions, each beside a door.
    for (const QPointF &s : {QPointF(2.95, 3.85), QPointF(8.1, 3.85), QPointF(6.15, 5.55), QPointF(2.1, 5.55),
                             QPointF(0.45, 5.1), QPointF(8.8, 5.55), QPointF(10.2, 5.55), QPointF(11.55, 5.55)})
        switchPoint(p, s.x(), s.y());

    // Overall dimensions.
    p.setPen(QPen(kInk, 2));
    p.setFont(font(26));
    // The overall width dimension is drawn 0.45 m outside the plan, above the top wall, with 15 px
    // end ticks. The text gives the size in millimetres.
    const QPointF d1 = at(0, -0.45), d2 = at(12, -0.45);
    p.drawLine(d1, d2);
    p.drawLine(d1 + QPointF(0, -15), d1 + QPointF(0, 15));
    p.drawLine(d2 + QPointF(0, -15), d2 + QPointF(0, 15));
    p.drawText(QRectF(d1.x(), d1.y() - 40, d2.x() - d1.x(), 34), Qt::AlignCenter, QStringLiteral("12000"));
    // The height dimension sits 0.45 m beyond the right wall.
    const QPointF d3 = at(12.45, 0), d4 = at(12.45, 8);
    p.drawLine(d3, d4);
    p.drawLine(d3 + QPointF(-15, 0), d3 + QPointF(15, 0));
    p.drawLine(d4 + QPointF(-15, 0), d4 + QPointF(15, 0));
    p.save();
    // The text is rotated 90° about a point 40 px right of the line's midpoint, so it reads along
    // the line.
    p.translate(d3.x() + 40, (d3.y() + d4.y()) / 2);
    p.rotate(90);
    p.drawText(QRectF(-200, -34, 400, 34), Qt::AlignCenter, QStringLiteral("8000"));
    p.restore();

    // Scale bar, 0 to 5 metres, under the plan.
    const double barY = image.height() - 150;
    p.setPen(QPen(kInk, 2));
    p.setFont(font(22));
    for (int i = 0; i < 5; ++i) {
        // Each segment is exactly one plan metre wide, so the bar measures correctly at the
        // drawing's scale. The fill alternates, starting with ink.
        const QRectF seg(kOriginX + i * kPxPerMetre, barY, kPxPerMetre, 16);
        p.setBrush(i % 2 == 0 ? QBrush(kInk) : QBrush(Qt::white));
        p.drawRect(seg);
    }
    p.setBrush(Qt::NoBrush);
    // Six labels, 0 to 5, each centred on a segment boundary.
    for (int i = 0; i <= 5; ++i)
        p.drawText(QRectF(kOriginX + i * kPxPerMetre - 30, barY + 20, 60, 30), Qt::AlignCenter, QString::number(i));
    // The unit label starts 20 px past the bar's 5 m end.
    p.drawText(QRectF(kOriginX + 5 * kPxPerMetre + 20, barY - 10, 120, 36), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("metres"));

    // North point.
    const QPointF north(image.width() - 150, 190);
    // The arrowhead points up, so up the sheet is north. The notch at +22 px gives it a dart
    // shape.
    QPolygonF arrow;
    arrow << north + QPointF(0, -70) << north + QPointF(28, 40) << north + QPointF(0, 22) << north + QPointF(-28, 40);
    p.setBrush(kInk);
    p.drawPolygon(arrow);
    p.setFont(font(34, true));
    p.drawText(QRectF(north.x() - 30, north.y() + 45, 60, 44), Qt::AlignCenter, QStringLiteral("N"));

    // Legend, between the scale bar and the title block.
    const QPointF legend(1110, image.height() - 200);
    // The symbol helpers take metres, so each legend slot's pixel position is converted back
    // through the inverse of at(). Slots use two columns 300 px apart and rows 70 px apart. For
    // example, slot 3 gives x = (1110 + 300 − 150) / 157.48 ≈ 8.0 m and y = (1454 + 50 + 70 − 150)
    // / 157.48 ≈ 9.04 m.
    const auto symbolAt = [&legend](int i) {
        return QPointF((legend.x() + (i % 2) * 300 - kOriginX) / kPxPerMetre,
                       (legend.y() + 50 + (i / 2) * 70 - kOriginY) / kPxPerMetre);
    };
    panel(p, symbolAt(0).x(), symbolAt(0).y());
    light(p, symbolAt(1).x(), symbolAt(1).y());
    // A downward-facing socket hangs up to 32 px below its anchor. Taking 0.05 m off raises it
    // about 8 px.
    socket(p, symbolAt(2).x(), symbolAt(2).y() - 0.05, QPointF(0, 1));
    switchPoint(p, symbolAt(3).x(), symbolAt(3).y());
    p.setPen(kInk);
    p.setBrush(Qt::NoBrush);
    p.setFont(font(24, true));
    p.drawText(QPointF(legend.x() - 30, legend.y()), QStringLiteral("LEGEND"));
    p.setFont(font(22));
    const QStringList names = {QStringLiteral("LED panel"), QStringLiteral("Downlight"), QStringLiteral("Double socket"),
                               QStringLiteral("Light switch")};
    // Each name starts 45 px right of its symbol's column, with its baseline 8 px below the
    // symbol's centre row.
    for (int i = 0; i < names.size(); ++i)
        p.drawText(QPointF(legend.x() + (i % 2) * 300 + 45, legend.y() + 58 + (i / 2) * 70), names.at(i));

    // Title block.
    const QRectF title(image.width() - 700, image.height() - 220, 660, 180);
    p.setPen(QPen(kInk, 3));
    p.setBrush(Qt::white);
    p.drawRect(title);
    // The 180 px block is split into six 30 px rows, one per entry in lines, with five dividing
    // lines between them.
    const double row = title.height() / 6;
    for (int i = 1; i < 6; ++i)
        p.drawLine(QPointF(title.left(), title.top() + i * row), QPointF(title.right(), title.top() + i * row));
    const QStringList lines = {
        QStringLiteral("Client: %1").arg(QLatin1String(kClient)),
        QStringLiteral("Site: %1").arg(QLatin1String(kSite)),
        QStringLiteral("Ground Floor - Electrical Layout"),
        QStringLiteral("Scale 1:50 @ A4"),
        QStringLiteral("Drawing No. %1/E01   Rev A").arg(QLatin1String(kProject)),
        QStringLiteral("Drawn: Sample Estimator"),
    };
    for (int i = 0; i < lines.size(); ++i) {
        // Row 2 holds the drawing title, set larger and bold. The other rows use a regular 20 px
        // font.
        p.setFont(font(i == 2 ? 24 : 20, i == 2));
        p.drawText(QRectF(title.left() + 14, title.top() + i * row, title.width() - 28, row), Qt::AlignLeft | Qt::AlignVCenter,
                   lines.at(i));
    }
    // Painting is ended explicitly so the image is finished before it is returned.
    p.end();
    return image;
}

} // namespace SampleData
