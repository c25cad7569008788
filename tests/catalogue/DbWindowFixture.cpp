/*
 * Helpers for catalogue window tests. seed empties the catalogue tables and loads a small known
 * set of makers, ranges, a supplier, markups and six parts. openWindow writes the fit-time setting
 * and shows an active database window over the test folders. column and gridCodes read a grid
 * column once every row has been fetched.
 */
#include "DbWindowFixture.h"

#include "IniFile.h"
#include "TDataModuleData.h"
#include "TfmDbSearch.h"

#include <QDir>

namespace DbWindowFixture
{

QVariant sql(const QString &statement, const QVariantMap &params)
{
    return Db::scalar(statement, params);
}

void seed()
{
    // Detail rows are deleted before their heads, and parts before makers. Maker 9000, supplier 1
    // and the markups with ID 1 are kept, so the seed part with maker 9000 still has its maker.
    for (const char *s : {"DELETE FROM ASSDETAIL", "DELETE FROM ASS", "DELETE FROM PART", "DELETE FROM MANSUB",
                          "DELETE FROM MAN WHERE CODE <> 9000", "DELETE FROM SUPPLIER WHERE ID <> 1",
                          "DELETE FROM DEFAULT_MARKUP_MAT WHERE ID <> 1",
                          "DELETE FROM DEFAULT_MARKUP_LAB WHERE ID <> 1", "UPDATE DEFAULTS SET UN = 1"})
        Db::exec(QString::fromLatin1(s));
    // Ranges 1 and 2 under maker 100 match the RANGE values of the two ACME parts; the other parts
    // use range 0.
    Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (100, 'Acme Fixings', 'ACME')");
    Db::exec("INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (200, 'Bolt Works', 'BOLT')");
    Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, 1, 'Anchors', 'A')");
    Db::exec("INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) VALUES (100, 2, 'Plugs', 'P')");
    Db::exec("INSERT INTO SUPPLIER (ID, NAME, SHORTDESC) VALUES (2, 'Wholesale Ltd', 'WHL')");
    Db::exec("INSERT INTO DEFAULT_MARKUP_MAT (ID, DESCRIPTION, UPLIFT) VALUES (2, 'Trade', 10)");
    Db::exec("INSERT INTO DEFAULT_MARKUP_LAB (ID, DESCRIPTION, UPLIFT, RATE) VALUES (2, 'Senior', 5, 40)");
    struct P {
        const char *un, *cat, *man, *desc, *net2, *fit1, *tom;
        int manCode, range;
    };
    // Prices and fit times are given as text and bound through Db::decimalParam.
    for (const P &p : {P{"A1", "AB-1", "ACME", "Wall anchor", "3.10", "0.5", "Each", 100, 1},
                       P{"A2", "AB-2", "ACME", "Wall plug", "9", "1", "Pack", 100, 2},
                       P{"B1", "BX-1", "BOLT", "Hex bolt", "0.2", "0.05", "Each", 200, 0},
                       P{"B2", "BX-20", "BOLT", "Coach bolt", "0.4", "0.1", "Each", 200, 0},
                       P{"B3", "BXA", "BOLT", "Bolt box", "12", "0.25", "Pack", 200, 0},
                       P{"C1", "B-X", "Specials", "Bracket", "1.5", "0.2", "Each", 9000, 0}})
        Db::exec("INSERT INTO PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, COMTIME, MAINTTIME, TOM, "
                 "MANUFACTURER, RANGE, MATTYPE, LABTYPE, PREFSUP, FIX, MAINTAINED) VALUES (:UN, :CAT, :MAN, :D, "
                 ":NET2, :FIT1, 0.1, 0.02, :TOM, :MC, :R, 1, 1, 1, '1', 0)",
                 {{"UN", p.un},
                  {"CAT", p.cat},
                  {"MAN", p.man},
                  {"D", p.desc},
                  {"NET2", Db::decimalParam(p.net2)},
                  {"FIT1", Db::decimalParam(p.fit1)},
                  {"TOM", p.tom},
                  {"MC", p.manCode},
                  {"R", p.range}});
}

TFolders folders(TestEnv &env)
{
    TFolders f;
    f.ProgramIni = env.path(QStringLiteral("iSettings.ini"));
    // Reports are read from the source tree named by QVX_SOURCE_DIR.
    f.ReportDir = qEnvironmentVariable("QVX_SOURCE_DIR") + QStringLiteral("/resources/Reports");
    f.ExportDir = env.path(QStringLiteral("Exports"));
    // The export folder exists before any window is made.
    QDir().mkpath(f.ExportDir);
    return f;
}

std::unique_ptr<TfrmDatabase> openWindow(TestEnv &env, bool hours)
{
    const TFolders f = folders(env);
    // The DecimalFitTimes setting is written before the window is made: "True" when hours is set.
    IniFile(f.ProgramIni).writeString("Default", "DecimalFitTimes", hours ? "True" : "False");
    auto w = std::make_unique<TfrmDatabase>(f);
    w->show();
    w->activateWindow();
    // A window that never becomes active only logs a warning, and it is still returned.
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the Database window did not become active");
    return w;
}

QStringList column(DbGrid *grid, const QString &field)
{
    QStringList values;
    QAbstractItemModel *model = grid->model();
    // Calling fetchMore until canFetchMore is false makes rowCount cover every row, not just the
    // first batch.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    int col = -1;
    // Fields are matched by FieldNameRole, ignoring case. With several matches the last one wins,
    // and an unknown field gives an empty list.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal, Dataset::FieldNameRole).toString().compare(field, Qt::CaseInsensitive) ==
            0)
            col = c;
    if (col < 0)
        return values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->index(r, col).data().toString();
    return values;
}

QStringList gridCodes(TfrmDatabase &w)
{
    return column(w.fmDbSearch->grdParts, QStringLiteral("CATALOGUE"));
}

} // namespace DbWindowFixture
