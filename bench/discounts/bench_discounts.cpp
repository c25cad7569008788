// "Update Database" of the Discount Administrator over a generated catalogue of 200,000 parts in
// 50 manufacturers (25 priced by range with 8 sub-ranges, 25 by discount band with 6 bands), every
// manufacturer selected, a discount typed on every row: both passes, 400 steps, every part
// written twice. As the reference, the very same UPDATE statements (built by the program for the
// same rows, values written in as literals) in one transaction through isql-fb, in the same run.
//
//     bench_discounts [runs] [database file]
// The catalogue is generated once into the file (default: beside this program) and reused.

#include "AppError.h"
#include "Db.h"
#include "FbClient.h"
#include "Prompts.h"
#include "SchemaUpdater.h"
#include "TdmDiscount.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

namespace
{

QTextStream out(stdout);
constexpr int kParts = 200000;

// Answers nothing and shows nothing: a benchmark has nobody to ask.
class SilentPrompts final : public Prompts
{
public:
    QStringList shown;
    Answer message(Kind, const QString &text, Buttons, const QString &) override
    {
        shown << text;
        return Answer::Ok;
    }
    std::optional<QString> inputText(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(FileDialog &) override { return {}; }
    std::optional<QString> saveFile(FileDialog &) override { return {}; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return {}; }
    std::optional<QColor> pickColour(const QColor &, const QString &) override { return {}; }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

QString figures(const QList<double> &ms)
{
    return QStringLiteral("median %1 ms  min %2 ms  max %3 ms")
        .arg(median(ms), 9, 'f', 1)
        .arg(*std::min_element(ms.begin(), ms.end()), 9, 'f', 1)
        .arg(*std::max_element(ms.begin(), ms.end()), 9, 'f', 1);
}

// Manufacturers 1 to 25 price by range (sub-ranges 0 "Miscellaneous" and 1 to 8), 26 to 50 by
// band (sub-range 0 and the bands "Band A" to "Band F" on their parts). Part I belongs to
// manufacturer 1 + I mod 50, range 1 + (I / 50) mod 8, band (I / 50) mod 6.
const char *kGenerate = R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
  DECLARE G INTEGER = 1;
  DECLARE S INTEGER;
BEGIN
  WHILE (G <= 50) DO BEGIN
    INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, SELECTED, USEDISCOUNTBAND, PDISC)
      VALUES (:G, 'Maker ' || LPAD(:G, 2, '0'), 'MK' || :G, 'Y', IIF(:G <= 25, 'N', 'Y'), 0);
    INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC) VALUES (:G, 0, 'Miscellaneous', 'MISC', 0);
    IF (G <= 25) THEN BEGIN
      S = 1;
      WHILE (S <= 8) DO BEGIN
        INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, PDISC) VALUES (:G, :S, 'Range ' || :S, 'R' || :S, 0);
        S = S + 1;
      END
    END
    G = G + 1;
  END
  WHILE (I < %1) DO BEGIN
    INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, MANDESC, DESCRIPTION, NET1, NET2, FIT1, FIX, MATTYPE,
                      LABTYPE, TOM, PREFSUP, PDISC, SUP1, SUP2, SUP3, DISC1, DISC2, DISC3, DISCOUNTBAND, MAINTAINED,
                      FAVORITE)
    VALUES ('B' || :I, 1 + MOD(:I, 50), 1 + MOD(:I / 50, 8), 'C-' || LPAD(:I, 6, '0'), 'MK' || (1 + MOD(:I, 50)),
            'Part ' || :I, MOD(:I, 997) / 10.0, MOD(:I, 1000) / 10.0 + 0.5, 0.25, '1', 1, 1, 'Each', 1, 0, 1, 1, 1,
            0, 0, 0, IIF(MOD(:I, 50) >= 25, 'Band ' || SUBSTRING('ABCDEF' FROM 1 + MOD(:I / 50, 6) FOR 1), NULL), 1,
            0);
    I = I + 1;
  END
END)";

bool generate(const QString &path)
{
    QFile::remove(path);
    try {
        SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
        updater.run();
        QSqlDatabase db = updater.database();
        QSqlQuery q(db);
        db.transaction();
        if (!q.exec(QString::fromLatin1(kGenerate).arg(kParts))) {
            out << "generating failed: " << q.lastError().text() << Qt::endl;
            return false;
        }
        db.commit();
        updater.close();
        return true;
    } catch (const AppError &e) {
        out << "creating failed: " << e.message() << Qt::endl;
        return false;
    }
}

bool connectDb(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
    db.setDatabaseName(path);
    // The fallback user holds the supervisor's role, which the sweep asks for.
    db.setUserName(QStringLiteral("NONAME"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=SUPERVISOR;ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        out << "connect failed: " << db.lastError().text() << Qt::endl;
        return false;
    }
    return true;
}

void disconnectDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(Db::kConnectionName), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(Db::kConnectionName));
}

// A statement as isql-fb takes it: the values written in as literals.
QString literalStatement(const TSqlStatement &st)
{
    QString sql = st.sql;
    QStringList names = st.params.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &n : names) {
        const QVariant v = st.params.value(n);
        QString lit;
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            lit = v.toString();
        else if (v.typeId() == QMetaType::QDateTime) // CHANGEDDATE is a date
            lit = QLatin1Char('\'') + v.toDateTime().date().toString(Qt::ISODate) + QLatin1Char('\'');
        else
            lit = QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        sql.replace(QLatin1Char(':') + n, lit);
    }
    return sql;
}

double isqlRun(const QString &db, const QString &script)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.sql"));
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("NONAME"), QStringLiteral("-role"),
                                        QStringLiteral("SUPERVISOR"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                                        QStringLiteral("-bail"), QStringLiteral("-i"), file, db});
    if (!p.waitForFinished(1200000) || p.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e6;
}

// The discount typed on a values row: a few per cent that differ from row to row and run to run.
QString discountFor(int row, int run)
{
    return QString::number(5 + (row * 7 + run) % 40) + QStringLiteral(".25");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 3;
    const QString dbPath =
        args.size() > 2 ? args.at(2) : QDir(app.applicationDirPath()).filePath(QStringLiteral("discounts-200k.fdb"));
    FbClient::shareEmbeddedEngine();
    SilentPrompts prompts;
    Prompts::install(&prompts);

    if (!QFileInfo::exists(dbPath)) {
        out << "generating " << kParts << " parts in 50 manufacturers into " << dbPath << " ..." << Qt::endl;
        QElapsedTimer t;
        t.start();
        if (!generate(dbPath))
            return 1;
        out << "generated in " << t.elapsed() / 1000.0 << " s, file " << QFileInfo(dbPath).size() / (1024 * 1024)
            << " MiB" << Qt::endl;
    }

    TDiscountOptions options;
    options.DefaultSupplier = 1;
    options.SupplierLevel = 2;
    options.Favourites = true;
    options.ApplyDefaultDiscount = true;

    QList<double> program, reference, openMs;
    int processed = 0;
    int rows = 0;
    int steps = 0;
    for (int run = 0; run < runs; ++run) {
        // The program: open the window's lists, type a discount on every row, Update Database.
        if (!connectDb(dbPath))
            return 1;
        QStringList script;
        {
            TdmDiscount dm;
            QElapsedTimer o;
            o.start();
            dm.OpenAll();
            openMs << o.nsecsElapsed() / 1e6;
            Dataset &v = dm.qryValues;
            rows = v.recordCount();
            for (int r = 0; v.setRecNo(r); ++r) {
                v.edit();
                v.setValue(QStringLiteral("DISC"), discountFor(r, run));
                v.post();
            }
            QElapsedTimer t;
            t.start();
            const std::optional<int> n = dm.UpdateDatabase(options);
            program << t.nsecsElapsed() / 1e6;
            if (!n || !prompts.shown.isEmpty()) {
                out << "the sweep failed: " << prompts.shown.join(QStringLiteral(" | ")) << Qt::endl;
                return 1;
            }
            processed = *n;
            out << "  run " << run + 1 << ": lists " << QString::number(openMs.last(), 'f', 0) << " ms, Update Database "
                << QString::number(program.last(), 'f', 0) << " ms" << Qt::endl;

            // The same steps for isql-fb, with the next run's discounts so it writes as much.
            const QDateTime now = QDateTime::currentDateTime();
            steps = 0;
            const auto pass = [&](bool defaults) {
                for (int r = 0; v.setRecNo(r); ++r) {
                    TDiscountRow row = dm.CurrentRow();
                    const bool misc = row.Range.trimmed() == TdmDiscount::kMiscellaneous;
                    if (defaults != misc || (defaults && row.SubCode != 0))
                        continue;
                    row.Disc = Decimal::fromString(discountFor(r, run + 1));
                    const std::optional<TSqlStatement> st =
                        TdmDiscount::PartsUpdateStatement(TdmDiscount::SetUpdateParams(row, options), now,
                                                          QStringLiteral("NONAME"));
                    script << literalStatement(*st) + QLatin1Char(';');
                    ++steps;
                }
            };
            pass(true);
            pass(false);
        }
        disconnectDb();
        script << QStringLiteral("COMMIT;");
        const double ms = isqlRun(dbPath, script.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        if (ms < 0) {
            out << "isql-fb failed" << Qt::endl;
            return 1;
        }
        reference << ms;
        out << "  run " << run + 1 << ": the same statements through isql-fb " << QString::number(ms, 'f', 0) << " ms"
            << Qt::endl;
    }
    const double empty = isqlRun(dbPath, QStringLiteral("SELECT 1 FROM RDB$DATABASE;\n"));

    out << "\n" << kParts << " parts, 50 manufacturers, " << rows << " values rows, " << steps
        << " update steps, " << processed << " part rows written (Records Processed)" << Qt::endl;
    out << "  opening the window's lists (values statement and repeated ranges): " << figures(openMs) << Qt::endl;
    out << "  Update Database (program, one transaction): " << figures(program) << Qt::endl;
    out << "  the same UPDATE statements through isql-fb:   " << figures(reference) << Qt::endl;
    out << "  (isql-fb start-up with an empty script: " << QString::number(empty, 'f', 1) << " ms, included above)"
        << Qt::endl;
    Prompts::install(nullptr);
    return 0;
}
