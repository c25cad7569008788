#include "CatalogueMaintenance.h"

#include "Db.h"
#include "TDataModuleData.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace
{

bool chosen(const QVariant &v)
{
    return v.isValid() && !v.isNull();
}

} // namespace

Decimal MinutesToHours(const Decimal &minutes)
{
    // units / 60, rounded half to even.
    const qint64 u = minutes.units();
    qint64 q = u / 60;
    const qint64 r = u % 60;
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > 60 || (twice == 60 && (q % 2 != 0)))
        q += u < 0 ? -1 : 1;
    return Decimal::fromUnits(q);
}

namespace
{

// Firebird's SQLCODE for a row another transaction holds (deadlock, update conflict).
constexpr int kSqlCodeConflict = -913;
// How long a post keeps trying while other seats hold the counter. The wait between tries is
// short and random, not growing: a seat that waited longer and longer would lose every time to
// a seat posting part after part.
constexpr int kPostPatienceMs = 15000;

bool heldByAnotherSeat(const DbError &e)
{
    // A conflict met while a row is fetched comes without its SQLCODE; its text says it.
    return e.sqlCode() == kSqlCodeConflict || e.message().contains(QLatin1String("update conflicts")) ||
           e.message().contains(QLatin1String("lock conflict"));
}

} // namespace

QString PostNewPart(TDataModuleData &data, const TNewPartValues &v)
{
    // The part-number counter is one row every seat moves on: a seat posting at the same moment
    // holds it until its commit, and this post then fails whole. Such a post is tried again
    // (nothing of it was written); inside a caller's transaction it cannot be.
    const bool own = !Db::inTransaction();
    QElapsedTimer trying;
    trying.start();
    for (;;) {
        try {
            return PostNewPartOnce(data, v);
        } catch (const DbError &e) {
            if (!own || !heldByAnotherSeat(e) || trying.elapsed() >= kPostPatienceMs || Db::inTransaction())
                throw;
            QThread::msleep(QRandomGenerator::global()->bounded(2, 20));
        }
    }
}

QString PostNewPartOnce(TDataModuleData &data, const TNewPartValues &v)
{
    return Db::writeStep([&]() -> QString {
        const QString un = QStringLiteral("SP%1").arg(data.Check_Next_UN());
        const QVariant man = chosen(v.Manufacturer) ? v.Manufacturer : QVariant(kSpecialsGroup);
        QString manDesc = kSpecialsShortDesc;
        if (chosen(v.Manufacturer)) {
            const QVariant s = Db::scalar(QStringLiteral("SELECT SHORTDESC FROM MAN WHERE CODE = :CODE"),
                                          {{QStringLiteral("CODE"), v.Manufacturer}});
            if (s.isValid() && !s.isNull())
                manDesc = s.toString();
        }
        Db::exec(QStringLiteral("INSERT INTO PART (UN, CATALOGUE, DESCRIPTION, MANUFACTURER, MANDESC, RANGE, NET2, "
                                "FIT1, TOM, FIX, MATTYPE, LABTYPE, PREFSUP, DATED, MAINTAINED, ITEM_TYPE) "
                                "VALUES (:UN, :CATALOGUE, :DESCRIPTION, :MANUFACTURER, :MANDESC, :RANGE, :NET2, "
                                ":FIT1, :TOM, :FIX, :MATTYPE, :LABTYPE, :PREFSUP, :DATED, 0, :ITEM_TYPE)"),
                 {{QStringLiteral("UN"), un},
                  {QStringLiteral("CATALOGUE"), v.Code},
                  {QStringLiteral("DESCRIPTION"), v.Description.isEmpty() ? v.Code : v.Description},
                  {QStringLiteral("MANUFACTURER"), man},
                  {QStringLiteral("MANDESC"), manDesc},
                  {QStringLiteral("RANGE"), chosen(v.Range) ? v.Range : QVariant(0)},
                  {QStringLiteral("NET2"), v.Cost.toVariant()},
                  {QStringLiteral("FIT1"), v.FitHours.toVariant()},
                  {QStringLiteral("TOM"), v.Measure},
                  {QStringLiteral("FIX"), v.Fix},
                  {QStringLiteral("MATTYPE"), chosen(v.MatType) ? v.MatType : QVariant(1)},
                  {QStringLiteral("LABTYPE"), chosen(v.LabType) ? v.LabType : QVariant(1)},
                  {QStringLiteral("PREFSUP"), chosen(v.Supplier) ? v.Supplier : QVariant(QMetaType(QMetaType::Int))},
                  {QStringLiteral("DATED"), QDate::currentDate()},
                  {QStringLiteral("ITEM_TYPE"), v.ItemType}});
        return un;
    });
}

int InsertAssembly(const QString &name, const QString &uom)
{
    return Db::writeStep([&] {
        QSqlQuery q = Db::exec(QStringLiteral("INSERT INTO ASS (NAME, UOM) VALUES (:NAME, :UOM) RETURNING ID"),
                               {{QStringLiteral("NAME"), name}, {QStringLiteral("UOM"), uom}});
        return q.next() ? q.value(0).toInt() : 0;
    });
}

void RenameAssembly(int id, const QString &name)
{
    Db::writeStep([&] {
        Db::exec(QStringLiteral("UPDATE ASS SET NAME = :NAME WHERE ID = :ID"),
                 {{QStringLiteral("NAME"), name}, {QStringLiteral("ID"), id}});
    });
}

void DeleteAssembly(int id)
{
    Db::writeStep([&] { Db::exec(QStringLiteral("DELETE FROM ASS WHERE ID = :ID"), {{QStringLiteral("ID"), id}}); });
}
