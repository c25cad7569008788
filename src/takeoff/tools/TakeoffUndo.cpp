#include "TakeoffUndo.h"

#include "AppError.h"
#include "Db.h"
#include "Decimal.h"
#include "Measuring.h"
#include "PlanObjects.h"
#include "Prompts.h"
#include "TdmPlan.h"

#include <QSqlField>
#include <QUndoCommand>

#include <algorithm>
#include <utility>

namespace
{

// The object is no longer exactly as this seat left it.
struct TChangedElsewhere {
};

QVariantMap scopeOf(const TdmPlan &plan)
{
    return {{QStringLiteral("Project"), plan.FProject},
            {QStringLiteral("PlanID"), plan.FPlanID},
            {QStringLiteral("SectionID"), plan.FPlanSectionID < 0 ? 0 : plan.FPlanSectionID}};
}

QList<QSqlRecord> rowsOf(const QString &sql, const QVariantMap &params)
{
    QList<QSqlRecord> out;
    QSqlQuery q = Db::exec(sql, params);
    while (q.next())
        out << q.record();
    return out;
}

// Decimal columns go back as exact text, never through a double.
bool isDecimalColumn(const QString &name)
{
    static const QStringList decimals{QStringLiteral("QTY"), QStringLiteral("COST"), QStringLiteral("FIT"),
                                      QStringLiteral("PLANQTY")};
    return decimals.contains(name.toUpper());
}

// Two reads of one row hold the same values. ITEMNO is left out: it is only the order a seat
// shows its items in, and every seat opening the section numbers them again.
bool sameRow(const QSqlRecord &a, const QSqlRecord &b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i) {
        const QString name = a.fieldName(i);
        if (name.compare(QLatin1String("ITEMNO"), Qt::CaseInsensitive) == 0)
            continue;
        const int j = b.indexOf(name);
        if (j < 0)
            return false;
        const QVariant x = a.value(i), y = b.value(j);
        if (x.isNull() || y.isNull()) {
            if (x.isNull() != y.isNull())
                return false;
        } else if (isDecimalColumn(name) ? Decimal::fromVariant(x) != Decimal::fromVariant(y) : x != y) {
            return false;
        }
    }
    return true;
}

bool sameRows(QList<QSqlRecord> a, QList<QSqlRecord> b)
{
    if (a.size() != b.size())
        return false;
    const auto byId = [](const QSqlRecord &x, const QSqlRecord &y) {
        return x.value(QStringLiteral("ID")).toInt() < y.value(QStringLiteral("ID")).toInt();
    };
    std::sort(a.begin(), a.end(), byId);
    std::sort(b.begin(), b.end(), byId);
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameRow(a.at(i), b.at(i)))
            return false;
    return true;
}

// The object is still exactly as this seat left it: the same rows with the same values (a
// segment, a kit row or a quantity another seat wrote since tells otherwise), and no area of
// it has a cut-out taken from it, which would be left without its area.
bool stillAsLeft(const TObjectRows &now, const TObjectRows &then)
{
    if (now.items.isEmpty() || !sameRows(now.items, then.items) || !sameRows(now.groups, then.groups) ||
        !sameRows(now.kits, then.kits))
        return false;
    for (const QSqlRecord &g : then.groups) {
        if (g.value(QStringLiteral("SHAPETYPE")).toInt() != 2 || g.value(QStringLiteral("ISREMOVEDAREA")).toInt() == 1)
            continue;
        if (Db::scalar(QStringLiteral("Select Count(*) From PlanItemGroup Where IsRemovedArea = 1 And ParentID = :ID"),
                       {{QStringLiteral("ID"), g.value(QStringLiteral("ID"))}})
                .toInt() > 0)
            return false;
    }
    return true;
}

// Writes a row back as it was read, its ID included. Table and column names are the database's
// own (read from the row), never outside input; every value is bound.
void insertRow(const QString &table, const QSqlRecord &r)
{
    QStringList columns, params;
    QVariantMap values;
    for (int i = 0; i < r.count(); ++i) {
        const QString name = r.fieldName(i);
        const QString param = QStringLiteral("C%1").arg(i);
        columns << name;
        params << QLatin1Char(':') + param;
        const QVariant v = r.value(i);
        values.insert(param, !v.isNull() && isDecimalColumn(name) ? Decimal::fromVariant(v).toVariant() : v);
    }
    Db::exec(QStringLiteral("Insert Into %1 (%2) Values (%3)")
                 .arg(table, columns.join(QLatin1String(", ")), params.join(QLatin1String(", "))),
             values);
}

// The area a cut-out among the objects was cut from (0 for none): an undo or redo that takes
// from it or gives back to it locks its row first, as the user's own cut-out and delete do.
int cutOutParentOf(const QList<TObjectRows> &all)
{
    for (const TObjectRows &rows : all)
        for (const QSqlRecord &g : rows.groups)
            if (g.value(QStringLiteral("ISREMOVEDAREA")).toInt() == 1)
                return g.value(QStringLiteral("PARENTID")).toInt();
    return 0;
}

class TObjectCommand final : public QUndoCommand
{
public:
    // `stored`: the action stored the object (redo writes it, undo deletes it); otherwise the
    // action deleted it.
    TObjectCommand(TTakeoffUndo &undo, TObjectRows rows, bool stored)
        : m_undo(undo), m_rows{std::move(rows)}, m_stored(stored)
    {
        setText((stored ? QString() : QStringLiteral("Delete ")) + m_rows.first().kindName() + QStringLiteral(": ") +
                m_rows.first().description());
    }
    // Several objects one action stored together, taken back and put back together.
    TObjectCommand(TTakeoffUndo &undo, QList<TObjectRows> rows, const QString &caption)
        : m_undo(undo), m_rows(std::move(rows)), m_stored(true)
    {
        setText(caption);
    }

    // The database work of an undo (or a redo); throws on failure, changing nothing.
    void perform(bool undoing)
    {
        if (undoing == m_stored)
            m_undo.removeObjects(m_rows);
        else
            m_undo.restoreObjects(m_rows);
    }
    // The work was done already: the stack's next call only moves its index.
    void skipNext() { m_skip = true; }

    void undo() override { run(true); }
    void redo() override { run(false); }

private:
    void run(bool undoing)
    {
        if (m_skip) {
            m_skip = false;
            return;
        }
        // Driven by the stack itself: failures are shown here, not thrown through it.
        try {
            perform(undoing);
        } catch (const TChangedElsewhere &) {
            prompts().information(TTakeoffUndo::changedElsewhereText(text(), !undoing));
        } catch (const AppError &e) {
            prompts().error(e.message());
        }
    }

    TTakeoffUndo &m_undo;
    QList<TObjectRows> m_rows;
    bool m_stored;
    bool m_skip = true; // pushed after the action was done
};

} // namespace

// --- Rows --------------------------------------------------------------------------------------------

int TObjectRows::shapeType() const
{
    if (!groups.isEmpty())
        return groups.first().value(QStringLiteral("SHAPETYPE")).toInt();
    if (!items.isEmpty())
        return items.first().value(QStringLiteral("SHAPETYPE")).toInt();
    return -1;
}

bool TObjectRows::isCutOut() const
{
    return !groups.isEmpty() && groups.first().value(QStringLiteral("ISREMOVEDAREA")).toInt() == 1;
}

QString TObjectRows::description() const
{
    if (!groups.isEmpty())
        return groups.first().value(QStringLiteral("DESCRIPTION")).toString();
    if (!items.isEmpty())
        return items.first().value(QStringLiteral("DESCRIPTION")).toString();
    return QString();
}

QString TObjectRows::kindName() const
{
    switch (shapeType()) {
    case 0:
        return QStringLiteral("Line");
    case 1:
        return QStringLiteral("Path");
    case 2:
        return isCutOut() ? QStringLiteral("Cut-out") : QStringLiteral("Area");
    case 3:
        return QStringLiteral("Count");
    case 4:
        return QStringLiteral("Drop");
    default:
        return QStringLiteral("Item");
    }
}

TObjectRows TObjectRows::read(const TdmPlan &plan, int number, bool multiLine)
{
    TObjectRows r;
    r.multiLine = multiLine;
    r.number = number;
    QVariantMap p = scopeOf(plan);
    p.insert(QStringLiteral("N"), number);
    const QString in = QStringLiteral(" Where Project = :Project And PlanID = :PlanID And SectionID = :SectionID And ");
    r.items = rowsOf(QStringLiteral("Select * From PlanItem") + in +
                         (multiLine ? QStringLiteral("MultilineID = :N") : QStringLiteral("ID = :N")) +
                         QStringLiteral(" Order By ItemNo, ID"),
                     p);
    const QString key = multiLine ? QStringLiteral("ObjID = :N") : QStringLiteral("ItemID = :N");
    r.groups = rowsOf(QStringLiteral("Select * From PlanItemGroup") + in + key + QStringLiteral(" Order By ID"), p);
    r.kits = rowsOf(QStringLiteral("Select * From PlanAss") + in + key + QStringLiteral(" Order By ID"), p);
    return r;
}

// --- Undo --------------------------------------------------------------------------------------------

TTakeoffUndo::TTakeoffUndo(TMeasureHost &host) : m_host(host) {}

TTakeoffUndo::~TTakeoffUndo() = default;

QString TTakeoffUndo::changedElsewhereText(const QString &caption, bool redoing)
{
    return QStringLiteral("\"") + caption + QStringLiteral("\" was changed on another seat since, so it is left as it is and not ") +
           (redoing ? QStringLiteral("redone.") : QStringLiteral("undone."));
}

void TTakeoffUndo::syncScope()
{
    const TdmPlan &plan = m_host.plan();
    if (m_scoped && plan.FProject == m_scopeProject && plan.FPlanID == m_scopePlan &&
        plan.FPlanSectionID == m_scopeSection)
        return;
    m_scoped = true;
    m_scopeProject = plan.FProject;
    m_scopePlan = plan.FPlanID;
    m_scopeSection = plan.FPlanSectionID;
    if (m_stack.count() > 0) {
        m_stack.clear();
        if (changed)
            changed();
    }
}

void TTakeoffUndo::objectStored(int number, bool multiLine)
{
    syncScope();
    TObjectRows rows = TObjectRows::read(m_host.plan(), number, multiLine);
    if (rows.items.isEmpty())
        return;
    if (m_grouping) {
        m_group << std::move(rows);
        return;
    }
    m_stack.push(new TObjectCommand(*this, std::move(rows), true));
    if (changed)
        changed();
}

void TTakeoffUndo::beginGroup(const QString &caption)
{
    syncScope();
    m_grouping = true;
    m_groupCaption = caption;
    m_group.clear();
}

void TTakeoffUndo::endGroup(bool stored)
{
    m_grouping = false;
    QList<TObjectRows> rows = std::exchange(m_group, {});
    if (!stored || rows.isEmpty())
        return;
    const QString caption =
        m_groupCaption + QStringLiteral(": ") + rows.first().description() + QStringLiteral(" (%1)").arg(rows.size());
    m_stack.push(new TObjectCommand(*this, std::move(rows), caption));
    if (changed)
        changed();
}

void TTakeoffUndo::objectDeleted(const TObjectRows &before)
{
    syncScope();
    if (before.items.isEmpty() && before.groups.isEmpty())
        return;
    m_stack.push(new TObjectCommand(*this, before, false));
    if (changed)
        changed();
}

bool TTakeoffUndo::undo()
{
    syncScope();
    if (!m_stack.canUndo())
        return false;
    auto *cmd = static_cast<TObjectCommand *>(const_cast<QUndoCommand *>(m_stack.command(m_stack.index() - 1)));
    bool done = false;
    try {
        cmd->perform(true);
        cmd->skipNext();
        done = true;
    } catch (const TChangedElsewhere &) {
        prompts().information(changedElsewhereText(cmd->text()));
        // Dropped from the stack: nothing of it can be taken back any more.
        cmd->setObsolete(true);
    } catch (const AppError &e) {
        prompts().error(e.message());
        return false;
    }
    m_stack.undo();
    if (changed)
        changed();
    return done;
}

bool TTakeoffUndo::redo()
{
    syncScope();
    if (!m_stack.canRedo())
        return false;
    auto *cmd = static_cast<TObjectCommand *>(const_cast<QUndoCommand *>(m_stack.command(m_stack.index())));
    bool done = false;
    try {
        cmd->perform(false);
        cmd->skipNext();
        done = true;
    } catch (const TChangedElsewhere &) {
        prompts().information(changedElsewhereText(cmd->text(), true));
        cmd->setObsolete(true);
    } catch (const AppError &e) {
        prompts().error(e.message());
        return false;
    }
    m_stack.redo();
    if (changed)
        changed();
    return done;
}

void TTakeoffUndo::removeObject(const TObjectRows &rows)
{
    removeObjects({rows});
}

void TTakeoffUndo::removeObjects(const QList<TObjectRows> &all)
{
    TdmPlan &plan = m_host.plan();
    TPlanObjects &objects = m_host.objects();
    plan.WriteAction([&] {
        for (const TObjectRows &rows : all) {
            // Only what this seat stored, exactly: another seat's segment of the same number, or
            // an object changed meanwhile, stays.
            if (!stillAsLeft(TObjectRows::read(plan, rows.number, rows.multiLine), rows))
                throw TChangedElsewhere();
            plan.DeleteTakeoffObject(rows.number, rows.multiLine);
        }
    }, cutOutParentOf(all));
    objects.BeginUpdate();
    for (const TObjectRows &rows : all) {
        for (const QSqlRecord &r : rows.items) {
            const int id = r.value(QStringLiteral("ID")).toInt();
            if (TVexaLine *line = objects.FindLineByItemID(id))
                objects.FLines.Remove(line);
            else if (TVexaCircle *circle = objects.FindCircleByItemID(id))
                objects.FCircles.Remove(circle);
        }
    }
    objects.EndUpdate();
}

void TTakeoffUndo::restoreObject(const TObjectRows &rows)
{
    restoreObjects({rows});
}

void TTakeoffUndo::restoreObjects(const QList<TObjectRows> &all)
{
    TdmPlan &plan = m_host.plan();
    plan.WriteAction([&] {
        for (const TObjectRows &rows : all) {
            // Its place must be free: nothing of this number was stored since.
            const TObjectRows now = TObjectRows::read(plan, rows.number, rows.multiLine);
            if (!now.isEmpty())
                throw TChangedElsewhere();
            for (const QSqlRecord &r : rows.items)
                insertRow(QStringLiteral("PlanItem"), r);
            for (const QSqlRecord &r : rows.groups)
                insertRow(QStringLiteral("PlanItemGroup"), r);
            for (const QSqlRecord &r : rows.kits)
                insertRow(QStringLiteral("PlanAss"), r);
            // A cut-out takes its area off the area it was cut from again, exactly as deleting it
            // gave it back.
            for (const QSqlRecord &g : rows.groups) {
                if (g.value(QStringLiteral("ISREMOVEDAREA")).toInt() != 1)
                    continue;
                const int parent = g.value(QStringLiteral("PARENTID")).toInt();
                // Its area went meanwhile: a cut-out of nothing is not put back.
                if (!Db::scalar(QStringLiteral("Select ID From PlanItemGroup Where ID = :ID"),
                                {{QStringLiteral("ID"), parent}})
                         .isValid())
                    throw TChangedElsewhere();
                // Taken off what the area holds now: another seat may have cut from it too.
                const Decimal cut = Decimal::fromVariant(g.value(QStringLiteral("QTY")));
                if (!cut.isZero())
                    plan.AdjustGroupQty(parent, -cut);
            }
        }
    }, cutOutParentOf(all));
    for (Dataset *ds : {&plan.qryDetail, &plan.qryItemGroup, &plan.qryDetailAss})
        if (ds->isOpen())
            ds->refresh();
    TPlanObjects &objects = m_host.objects();
    objects.BeginUpdate();
    const TViewTransform t = m_host.viewTransform();
    for (const TObjectRows &rows : all) {
        for (const QSqlRecord &r : rows.items) {
            TPlanItemRow row = TPlanItemRow::fromRecord(r);
            objects.DrawShape(row, t);
        }
    }
    objects.EndUpdate();
}
