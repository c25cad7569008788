/*
 * Runs the part search of TDataModuleData against a test database holding a fixed catalogue, and
 * checks which part numbers it lists. initTestCase writes the groups, sub-ranges, commodity codes
 * and the rows of kParts, then creates the data module and opens its group and commodity lists,
 * which the picker rows of conditions position before each search. init sets DATABASE_RANGE back
 * to A before every test, so each one starts with the edition filter at its widest. found reads
 * the listed part numbers back for comparison. Some tests rename a column of SETTING or PART for a
 * single search and then rename it back.
 */
#include "DataModuleConnection.h"
#include "Db.h"
#include "ScriptedPrompts.h"
#include "TDataModuleData.h"
#include "TestDatabase.h"
#include "TestEnv.h"

#include <QtTest>

// The part search on a real database: each condition alone and together, the comma split of
// the description texts, the OR group, the flags, the edition filter of DATABASE_RANGE, and a
// search without any text criterion.
class TestPartSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void conditions_data();
    void conditions();
    void databaseRange_data();
    void databaseRange();
    void unreadableSettingShowsWhatAnyOtherValueShows();
    void typedTextNeverReachesTheStatement_data();
    void typedTextNeverReachesTheStatement();
    void failingSearchLeavesThePartListClosed();
    void tooLongDescriptionIsRefused();

private:
    QStringList found(bool ordered);
    void setRange(const QVariant &value);

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<TDataModuleData> m_data;
};

namespace
{

// One row of PART as initTestCase writes it; a null pointer becomes a null column through text(),
// and maintained is a QVariant so that one row can hold a null MAINTAINED.
struct PartRow {
    const char *un;
    int man, range;
    const char *cat, *desc, *commodity;
    int favorite;
    const char *net2, *agreed;
    QVariant maintained;
    const char *updateRange;
    const char *carton;
};

// C-parts test the conditions (all user parts, so the edition filter never hides them);
// E-parts test the edition filter.
const QList<PartRow> kParts = {
    {"C01", 100, 1, "AB-100", "Red brick wall tie", "E1A", 1, "2.5", nullptr, 0, nullptr, "5"},
    {"C02", 100, 2, "AB-200", "Brick, wall plug", "E1B", 0, "0", "1.2", 0, nullptr, "3"},
    {"C03", 200, 0, "XAB-1", "Cable tray 50mm", "E2A", 1, "10", "0", 0, nullptr, "1"},
    {"C04", 200, 0, "ab-100", "cable clip white", "E2B", 0, nullptr, nullptr, 0, nullptr, "2"},
    {"C05", 9000, 0, "SP-1", "Caf\u00e9 socket", "E2A", 0, "4", "4", 0, nullptr, "4"},
    {"C06", 100, 1, "A_B", "Brickwall panel", "E1A", 0, "1", nullptr, 0, nullptr, "6"},
    {"C07", 100, 1, "AXB", "Anchor \"brick, wall\" grade", "E1A", 0, "1", nullptr, 0, nullptr, "7"},
    {"C08", 200, 0, "RED-1", "Tray red cover", "E2A", 0, "1", nullptr, 0, nullptr, "8"},
    {"C09", 9000, 0, "LT-1", "I\u015eIK lamp", "E3A", 0, "1", nullptr, 0, nullptr, "9"},
    {"E0", 300, 0, "ED-0", "Edition part", "E3A", 0, "1", nullptr, 0, "A", "10"},
    {"EF", 300, 0, "ED-F", "Edition part", "E3A", 0, "1", nullptr, 1, "F", "11"},
    {"EL", 300, 0, "ED-L", "Edition part", "E3A", 0, "1", nullptr, 1, "L", "12"},
    {"EA", 300, 0, "ED-A", "Edition part", "E3A", 0, "1", nullptr, 1, "A", "13"},
    {"EN", 300, 0, "ED-N", "Edition part", "E3A", 0, "1", nullptr, 1, nullptr, "14"},
    {"EM", 300, 0, "ED-M", "Edition part", "E3A", 0, "1", nullptr, QVariant(), "L", "15"},
    {"EX", 300, 0, "ED-X", "Edition part", "E3A", 0, "1", nullptr, 1, "X", "16"},
};

// An invalid QVariant for a null pointer binds as a SQL null; any other string is read as UTF-8.
QVariant text(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant();
}

// Every part number in kParts order, built once; conditions sorts it before comparing when ordered
// is false.
const QStringList kAllParts = [] {
    QStringList all;
    for (const PartRow &p : kParts)
        all << QString::fromLatin1(p.un);
    return all;
}();

} // namespace

void TestPartSearch::initTestCase()
{
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // A failure here ends the test case before any row is written, and shows the database's own
    // error text.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);

    // Groups 100, 200 and 300 back the MANUFACTURER values of kParts; no MAN row with code 9000 is
    // written here.
    for (int code : {100, 200, 300})
        Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (:C, :D, :S)",
                 {{"C", code}, {"D", QStringLiteral("Group %1").arg(code)}, {"S", QStringLiteral("G%1").arg(code)}});
    // Sub-ranges 1 and 2 exist only under group 100, matching the RANGE values of C01, C02, C06
    // and C07.
    for (int sub : {1, 2})
        Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, :S, :D, 'S')",
                 {{"S", sub}, {"D", QStringLiteral("Sub %1").arg(sub)}});
    for (const char *g : {"E1", "E2", "E3"})
        Db::exec("INSERT INTO COMP (CODE, DESCRIPTION) VALUES (:C, :C)", {{"C", QString::fromLatin1(g)}});
    // Each sub-group takes its first two characters as its group, so E1A and E1B fall under E1.
    for (const char *s : {"E1A", "E1B", "E2A", "E2B", "E3A"})
        Db::exec("INSERT INTO COMS (CODEMAIN, CODEDETAIL, DESCRIPTION) VALUES (:M, :C, :C)",
                 {{"M", QString::fromLatin1(s).left(2)}, {"C", QString::fromLatin1(s)}});
    // Every row gets the literal G as MANDESC; all other columns come from the PartRow.
    for (const PartRow &p : kParts) {
        Db::exec("INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, MANDESC, DESCRIPTION, COMMODITY, FAVORITE, "
                 "NET2, AGREED_PRICE, MAINTAINED, UPDATE_RANGE, CARTONCOST) VALUES (:UN, :MAN, :RANGE, :CAT, 'G', "
                 ":DESC, :COM, :FAV, :NET2, :AGREED, :MAINT, :UR, :CARTON)",
                 {{"UN", text(p.un)},
                  {"MAN", p.man},
                  {"RANGE", p.range},
                  {"CAT", text(p.cat)},
                  {"DESC", text(p.desc)},
                  {"COM", text(p.commodity)},
                  {"FAV", p.favorite},
                  {"NET2", text(p.net2)},
                  {"AGREED", text(p.agreed)},
                  {"MAINT", p.maintained},
                  {"UR", text(p.updateRange)},
                  {"CARTON", text(p.carton)}});
    }
    // The data module is created only after the rows exist, and its group and commodity lists are
    // opened once here; conditions locates rows in them but never reopens them.
    m_data = std::make_unique<TDataModuleData>(m_env->path("iSettings.ini"));
    m_data->doSelect_ManGroup();
    m_data->doSelect_Com();
}

void TestPartSearch::cleanupTestCase()
{
    m_data.reset();
    m_conn.reset();
    m_db.reset();
}

// Runs before every test function and every data row, because the DATABASE_RANGE tests change the
// setting; with A, only EX among the edition parts is hidden, which is what visibleAll assumes.
void TestPartSearch::init()
{
    setRange(QStringLiteral("A"));
}

void TestPartSearch::setRange(const QVariant &value)
{
    Db::exec("UPDATE SETTING SET DATABASE_RANGE = :R", {{"R", value}});
}

// Reads the part numbers of qryPart from first to last. With ordered false they are sorted, so
// those rows compare as sets; with ordered true the query's own order is checked.
QStringList TestPartSearch::found(bool ordered)
{
    QStringList uns;
    Dataset &p = m_data->qryPart;
    for (bool more = p.first(); more; more = p.next())
        uns << p.asString("UN");
    if (!ordered)
        uns.sort();
    return uns;
}

void TestPartSearch::conditions_data()
{
    // Each row gives the typed texts, the picker choices and the flags as doPartSearchfm takes
    // them, then the expected part numbers and whether their order counts.
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<bool>("startsWith");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("descriptionOr");
    QTest::addColumn<int>("man");      // 0: no group chosen
    QTest::addColumn<int>("subRange"); // -1: no sub-range chosen
    QTest::addColumn<QString>("com");
    QTest::addColumn<QString>("comSub");
    QTest::addColumn<QString>("flags"); // F favourites, P hide POA, A agreed only, C order by cost
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("ordered");

    // Every part but EX, sorted: at DATABASE_RANGE A, EX is the one edition part the filter hides
    // (see databaseRange_data).
    const QStringList visibleAll = [] {
        QStringList l = kAllParts;
        l.removeAll("EX");
        l.sort();
        return l;
    }();

    // Code: as typed, in the database's comparison; wildcards typed are plain characters.
    QTest::newRow("code starts with") << "AB" << true << ""
                                      << "" << 0 << -1 << ""
                                      << ""
                                      << "" << QStringList{"C01", "C02"} << true;
    // ab matches only C04, whose code is ab-100; AB-100 and AB-200 are not found, so the code is
    // not case-folded.
    QTest::newRow("code starts with, case as typed") << "ab" << true << ""
                                                     << "" << 0 << -1 << ""
                                                     << ""
                                                     << "" << QStringList{"C04"} << false;
    // Contains also matches XAB-1 of C03; the order expected is AB-100, AB-200, XAB-1.
    QTest::newRow("code contains") << "AB" << false << ""
                                   << "" << 0 << -1 << ""
                                   << ""
                                   << "" << QStringList{"C01", "C02", "C03"} << true;
    // A_B finds C06 but not C07, whose code AXB would match if the underscore were a
    // single-character wildcard.
    QTest::newRow("code contains an underscore") << "A_B" << false << ""
                                                 << "" << 0 << -1 << ""
                                                 << ""
                                                 << "" << QStringList{"C06"} << false;
    // No code contains a percent sign, so an empty result shows that % is not taken as
    // match-anything.
    QTest::newRow("code contains a percent sign") << "%" << false << ""
                                                  << "" << 0 << -1 << ""
                                                  << ""
                                                  << "" << QStringList{} << false;
    // Description pieces: split at commas, not trimmed, any case.
    QTest::newRow("pieces keep their spaces") << "" << true << "brick, wall"
                                              << "" << 0 << -1 << ""
                                              << ""
                                              << "" << QStringList{"C01", "C02", "C07"} << false;
    // brick,wall gives the pieces brick and wall, so C06 Brickwall panel now matches; with brick,
    // wall the second piece is " wall" with its space, which Brickwall lacks.
    QTest::newRow("pieces without spaces") << "" << true << "brick,wall"
                                           << "" << 0 << -1 << ""
                                           << ""
                                           << "" << QStringList{"C01", "C02", "C06", "C07"} << false;
    // The pieces are "brick and  wall" with their quote characters kept; only C07 has a quote
    // before brick.
    QTest::newRow("quoted comma is one piece with its quotes") << "" << true << "\"brick, wall\""
                                                               << "" << 0 << -1 << ""
                                                               << ""
                                                               << "" << QStringList{"C07"} << false;
    // The pieces are cable and tray: C03 Cable tray 50mm has both, C04 has only cable and C08 only
    // tray.
    QTest::newRow("empty middle piece skipped") << "" << true << "cable,,tray"
                                                << "" << 0 << -1 << ""
                                                << ""
                                                << "" << QStringList{"C03"} << false;
    // CAFé still finds Café socket, so the case folding covers é and not only the letters a to z.
    QTest::newRow("letters beyond a to z in any case")
        << "" << true << QString::fromUtf8("CAF\u00e9") << "" << 0 << -1 << ""
        << ""
        << "" << QStringList{"C05"} << false;
    // Upper-cased as the database does it: a dotless i typed finds its capital I (the engine's
    // CONTAINING does not, so it is no substitute).
    QTest::newRow("dotless i in any case")
        << "" << true << QString::fromUtf8("\u0131\u015f\u0131k") << "" << 0 << -1 << ""
        << ""
        << "" << QStringList{"C09"} << false;
    // b_ick finds nothing, although every description with brick would match it if the underscore
    // were a wildcard.
    QTest::newRow("description wildcard is a plain character") << "" << true << "b_ick"
                                                               << "" << 0 << -1 << ""
                                                               << ""
                                                               << "" << QStringList{} << false;
    // The OR group.
    QTest::newRow("or group") << "" << true << ""
                              << "red,clip" << 0 << -1 << ""
                              << ""
                              << "" << QStringList{"C01", "C04", "C08"} << false;
    // The empty first piece is skipped rather than matching every part: only the red descriptions
    // C01 and C08 are found, not C04 as in the row with clip.
    QTest::newRow("or group with a leading comma") << "" << true << ""
                                                   << ",red" << 0 << -1 << ""
                                                   << ""
                                                   << "" << QStringList{"C01", "C08"} << false;
    // The OR text is not empty, so the edition filter applies and hides EX; its two empty pieces
    // add no condition, so every other part is listed.
    QTest::newRow("or text of a single comma adds no condition") << "" << true << ""
                                                                 << "," << 0 << -1 << ""
                                                                 << ""
                                                                 << "" << visibleAll << false;
    // The description pieces and the OR group must both hold: tray is needed, then red or 50MM, so
    // C03 and C08 are found, while C01, red but without tray, is not.
    QTest::newRow("pieces and the or group together") << "" << true << "tray"
                                                      << "red,50MM" << 0 << -1 << ""
                                                      << ""
                                                      << "" << QStringList{"C03", "C08"} << false;
    // Pickers.
    QTest::newRow("range") << "" << true << ""
                           << "" << 100 << -1 << ""
                           << ""
                           << "" << QStringList{"C01", "C02", "C06", "C07"} << false;
    // Sub-range 1 drops C02, the only part of group 100 with RANGE 2.
    QTest::newRow("range and sub range") << "" << true << ""
                                         << "" << 100 << 1 << ""
                                         << ""
                                         << "" << QStringList{"C01", "C06", "C07"} << false;
    // The group E1 alone finds the parts whose commodity is E1A or E1B.
    QTest::newRow("commodity group") << "" << true << ""
                                     << "" << 0 << -1 << "E1"
                                     << ""
                                     << "" << QStringList{"C01", "C02", "C06", "C07"} << false;
    // With E2A chosen as well as E1, the result is the E2A parts C03, C05 and C08, none of which
    // is in E1.
    QTest::newRow("commodity sub-group wins over its group") << "" << true << ""
                                                             << "" << 0 << -1 << "E1"
                                                             << "E2A"
                                                             << "" << QStringList{"C03", "C05", "C08"} << false;
    // C06 and C07 are in group 100 and contain wall, but their codes A_B and AXB do not start with
    // AB.
    QTest::newRow("range, code and description") << "AB" << true << "wall"
                                                 << "" << 100 << -1 << ""
                                                 << ""
                                                 << "" << QStringList{"C01", "C02"} << false;
    // Flags, with a criterion.
    QTest::newRow("favourites") << "" << true << ""
                                << "" << 100 << -1 << ""
                                << ""
                                << "F" << QStringList{"C01"} << false;
    // Of the range-200 parts C03, C04 and C08, only C04 drops out; it is the one with a null NET2.
    QTest::newRow("hide price on application") << "" << true << ""
                                               << "" << 200 << -1 << ""
                                               << ""
                                               << "P" << QStringList{"C03", "C08"} << false;
    // C02 is the only part of group 100 with an AGREED_PRICE; the others have it null.
    QTest::newRow("agreed only") << "" << true << ""
                                 << "" << 100 << -1 << ""
                                 << ""
                                 << "A" << QStringList{"C02"} << false;
    // The carton costs of group 100 are 3 for C02, 5 for C01, 6 for C06 and 7 for C07, so this is
    // ascending carton cost, and ordered true makes the order count.
    QTest::newRow("order by carton cost") << "" << true << ""
                                          << "" << 100 << -1 << ""
                                          << ""
                                          << "C" << QStringList{"C02", "C01", "C06", "C07"} << true;
    // No text criterion: every part, flags and edition filter ignored.
    QTest::newRow("flags alone list every part") << "" << true << ""
                                                 << "" << 0 << -1 << ""
                                                 << ""
                                                 << "FPA" << kAllParts << false;
    // Without any text or picker criterion, both the flags of the row above and the edition filter
    // are ignored, so even EX is listed; the single-comma OR row hides it.
    QTest::newRow("nothing at all lists every part") << "" << true << ""
                                                     << "" << 0 << -1 << ""
                                                     << ""
                                                     << "" << kAllParts << false;
}

// Positions the pickers as the row asks, runs the search and compares the listed part numbers. The
// ninth argument is false when the flags hold C; the last three are true when their letter is
// present.
void TestPartSearch::conditions()
{
    QFETCH(QString, catalogue);
    QFETCH(bool, startsWith);
    QFETCH(QString, description);
    QFETCH(QString, descriptionOr);
    QFETCH(int, man);
    QFETCH(int, subRange);
    QFETCH(QString, com);
    QFETCH(QString, comSub);
    QFETCH(QString, flags);
    QFETCH(QStringList, expected);
    QFETCH(bool, ordered);

    // The pickers position their lists; the texts only say that a choice was made.
    QString manText, subText, comText, comSubText;
    // QVERIFY returns from the test if the code is missing from qryManWide, so the search never
    // runs with a stale position.
    if (man) {
        QVERIFY(m_data->qryManWide.locate("CODE", man));
        manText = m_data->qryManWide.asString("DESCRIPTION");
    }
    // doSelect_ManRange is called only after the group is located, and the SUBCODE is then looked
    // up in qryManSub.
    if (subRange >= 0) {
        m_data->doSelect_ManRange();
        QVERIFY(m_data->qryManSub.locate("SUBCODE", subRange));
        subText = m_data->qryManSub.asString("DESCRIPTION");
    }
    if (!com.isEmpty()) {
        QVERIFY(m_data->qryCom.locate("CODE", com));
        comText = com;
    }
    if (!comSub.isEmpty()) {
        m_data->doSelect_ComRange();
        // The sub-group list follows the group; E2A belongs to E2.
        QVERIFY(m_data->qryCom.locate("CODE", comSub.left(2)));
        QVERIFY(m_data->qryComSub.locate("CODEDETAIL", comSub));
        comSubText = comSub;
    }
    // Unordered rows compare sorted lists on both sides, since found sorts its result too.
    if (!expected.isEmpty() && !ordered)
        expected.sort();
    m_data->doPartSearchfm(catalogue, description, descriptionOr, manText, subText, comText, comSubText, startsWith,
                           !flags.contains('C'), flags.contains('F'), flags.contains('P'), flags.contains('A'));
    // qryPart must be open even when nothing is expected, so an empty result is told apart from a
    // search that never ran.
    QVERIFY(m_data->qryPart.isOpen());
    QCOMPARE(found(ordered), expected);
}

// At F, L and A the edition parts listed widen step by step; lower case, a trailing space, an
// empty value, null and an unknown letter all behave alike.
void TestPartSearch::databaseRange_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QStringList>("expected");

    // E0 has MAINTAINED 0 and EN a null UPDATE_RANGE; these two are what any value other than F, L
    // or A shows.
    const QStringList other{"E0", "EN"};
    QTest::newRow("F") << QVariant("F") << QStringList{"E0", "EF"};
    // EM, with a null MAINTAINED and UPDATE_RANGE L, is listed under L and A, but not under F or
    // any other value.
    QTest::newRow("L") << QVariant("L") << QStringList{"E0", "EF", "EL", "EM"};
    // A lists every edition part except EX, whose UPDATE_RANGE X matches none of the three
    // letters.
    QTest::newRow("A") << QVariant("A") << QStringList{"E0", "EA", "EF", "EL", "EM", "EN"};
    QTest::newRow("lower case is another value") << QVariant("l") << other;
    QTest::newRow("trailing space is another value") << QVariant("A ") << other;
    QTest::newRow("empty") << QVariant("") << other;
    QTest::newRow("null") << QVariant() << other;
    QTest::newRow("unknown") << QVariant("Z") << other;
}

// Searches codes starting ED-, which only the edition parts have, with no flag set.
void TestPartSearch::databaseRange()
{
    QFETCH(QVariant, setting);
    QFETCH(QStringList, expected);
    setRange(setting);
    m_data->doPartSearchfm("ED-", "", "", "", "", "", "", true, true, false, false, false);
    QCOMPARE(found(false), expected);
    // Read afresh for every search, and the setting list is left closed.
    QVERIFY(!m_data->qrySetting.isOpen());
    // The second search must give the F list whatever the row set first; a setting kept from the
    // first search would show here.
    setRange(QStringLiteral("F"));
    m_data->doPartSearchfm("ED-", "", "", "", "", "", "", true, true, false, false, false);
    QCOMPARE(found(false), (QStringList{"E0", "EF"}));
}

// With DATABASE_RANGE renamed the setting cannot be read; the search must then list what an
// unknown value lists, and show no prompt.
void TestPartSearch::unreadableSettingShowsWhatAnyOtherValueShows()
{
    ScriptedPrompts prompts;
    Db::exec("ALTER TABLE SETTING ALTER DATABASE_RANGE TO DATABASE_RANGE_GONE");
    m_data->doPartSearchfm("ED-", "", "", "", "", "", "", true, true, false, false, false);
    const QStringList result = found(false);
    // The column gets its name back before any check, since a failed QCOMPARE returns at once and
    // would leave SETTING broken for later tests.
    Db::exec("ALTER TABLE SETTING ALTER DATABASE_RANGE_GONE TO DATABASE_RANGE");
    QCOMPARE(result, (QStringList{"E0", "EN"}));
    QVERIFY(prompts.shown.isEmpty());
}

// Texts that would change the meaning of the statement if pasted into it.
void TestPartSearch::typedTextNeverReachesTheStatement_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("quote") << "O'Brien";
    QTest::newRow("statement") << "x' OR 1=1 --";
    QTest::newRow("parameter marker") << ":UN";
    QTest::newRow("backslash") << "A\\B";
}

// Puts the typed text into all three text criteria and checks that it reaches the statement only
// as a bound value.
void TestPartSearch::typedTextNeverReachesTheStatement()
{
    QFETCH(QString, typed);
    TPartSearchCriteria c;
    c.aCatalogue = typed;
    // The appended ,x gives the description two pieces, so the split is taken too.
    c.aDescription = typed + QStringLiteral(",x");
    c.aDescription_OR = typed;
    const TSqlStatement st = m_data->partSearchStatement(c);
    // O'Brien pasted into the SQL would end a quoted literal early; the text must not appear there
    // at all.
    QVERIFY(!st.sql.contains(typed));
    // The typed text must be one of the bound values, unchanged.
    QVERIFY(st.params.values().contains(QVariant(typed)));
    // And the search runs: nothing has such a code.
    m_data->doPartSearchfm(c);
    QCOMPARE(found(false), QStringList{});
    // The search runs a second time with aCatLIKE cleared, and that must find nothing as well.
    c.aCatLIKE = false;
    m_data->doPartSearchfm(c);
    QCOMPARE(found(false), QStringList{});
}

// A failing search must throw DbError and leave qryPart closed, although the search before it left
// qryPart open.
void TestPartSearch::failingSearchLeavesThePartListClosed()
{
    m_data->doPartSearchfm("AB", "", "", "", "", "", "", true, true, false, false, false);
    QVERIFY(m_data->qryPart.isOpen());
    // The next search passes false in the ninth argument, which in conditions orders by carton
    // cost; the column is renamed here so that search fails.
    Db::exec("ALTER TABLE PART ALTER CARTONCOST TO CARTONCOST_GONE");
    bool failed = false;
    try {
        m_data->doPartSearchfm("AB", "", "", "", "", "", "", true, false, false, false, false);
    } catch (const DbError &) {
        failed = true;
    }
    // The name is restored before any check, so a failed QVERIFY does not leave PART broken for
    // later tests.
    Db::exec("ALTER TABLE PART ALTER CARTONCOST_GONE TO CARTONCOST");
    QVERIFY(failed);
    QVERIFY(!m_data->qryPart.isOpen());
}

// An OR text of exactly kMaxDescriptionSearch characters is searched; one more, in the description
// text, is refused with AppError and leaves qryPart closed.
void TestPartSearch::tooLongDescriptionIsRefused()
{
    m_data->doPartSearchfm("AB", "", "", "", "", "", "", true, true, false, false, false);
    // kMaxDescriptionSearch - 4 x characters plus the four characters of ,red make exactly the
    // limit; the pieces are the run of x, which no description holds, and red.
    const QString longest = QString(kMaxDescriptionSearch - 4, QLatin1Char('x')) + QStringLiteral(",red");
    m_data->doPartSearchfm("", "", longest, "", "", "", "", true, true, false, false, false);
    // Of the two OR pieces, only red finds anything: C01 and C08.
    QCOMPARE(found(false), (QStringList{"C01", "C08"}));
    QVERIFY_THROWS_EXCEPTION(
        AppError, m_data->doPartSearchfm("", longest + "x", "", "", "", "", "", true, true, false, false, false));
    // qryPart was open from the earlier search, so a closed list shows that the refusal closes it.
    QVERIFY(!m_data->qryPart.isOpen());
}

QTEST_GUILESS_MAIN(TestPartSearch)
#include "tst_partsearch.moc"
