/*
 * Fills a test database with the projects the report tests read. They are a small
 * bill-of-quantities project with hand-checked totals plus a second project that draws the same
 * kit, projects with non-Latin text and with the widest letters, and a large seeded project for
 * volume. Each builder runs its inserts in one Db::writeStep. The private helpers write single
 * Plans, PlanSection and PlanHeader rows. addPart, addGroup and addComponent write catalogue
 * parts, plan item groups and the kit components in PlanAss. Decimal amounts are given as strings
 * and bound through Db::decimalParam.
 */
#include "ReportFixture.h"

#include "Db.h"

#include <QDate>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace ReportFixture
{

namespace
{

// Every decimal column goes through this, so amounts such as "8.85" are written from their text.
QVariant dec(const QString &v)
{
    return Db::decimalParam(v);
}

// New plans start with SectionID and Calibrated both at 0.
void addPlan(const QString &project, int id, const QString &description)
{
    Db::exec(QStringLiteral("Insert Into Plans (ID, Project, Description, SectionID, Calibrated) "
                            "Values (:ID, :Project, :Description, 0, 0)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("Project"), project},
              {QStringLiteral("Description"), description}});
}

void addSection(const QString &project, int id, int planId, const QString &description)
{
    Db::exec(QStringLiteral("Insert Into PlanSection (ID, Project, PlanID, Description) "
                            "Values (:ID, :Project, :PlanID, :Description)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("Project"), project},
              {QStringLiteral("PlanID"), planId},
              {QStringLiteral("Description"), description}});
}

// The dates are fixed, so the printed headers are the same on every run. Client, site and
// estimator default to the names the BOQ project prints, and the wide projects override them.
void addHeader(const QString &project, const QString &client = QStringLiteral("Harbour Homes Ltd"),
               const QString &site = QStringLiteral("12 Quay Street, Bristol"),
               const QString &estimator = QStringLiteral("J. Carter"))
{
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Dated, DateRequired, Estimator, Client, Site) "
                            "Values (:Project, :Dated, :DateRequired, :Estimator, :Client, :Site)"),
             {{QStringLiteral("Project"), project},
              {QStringLiteral("Dated"), QDate(2026, 3, 2)},
              {QStringLiteral("DateRequired"), QDate(2026, 4, 17)},
              {QStringLiteral("Estimator"), estimator},
              {QStringLiteral("Client"), client},
              {QStringLiteral("Site"), site}});
}

// For each kit unit this adds 1 SP002 (fit 0.25), 1 SP003 (fit 0.1), 3 SP001 (fit 0.05) and 2
// SP004 (fit 0), all under KitID 1. planQty is the kit's quantity on the plan. createBoqProject
// never adds SP004 to PART, so that component has no catalogue part.
void addKitComponents(const QString &project, int planId, int sectionId, int itemId, int objId, const QString &planQty)
{
    addComponent(project, planId, sectionId, itemId, objId, 1, QStringLiteral("SP002"), QStringLiteral("1"),
                 QStringLiteral("0.25"), planQty);
    addComponent(project, planId, sectionId, itemId, objId, 1, QStringLiteral("SP003"), QStringLiteral("1"),
                 QStringLiteral("0.1"), planQty);
    addComponent(project, planId, sectionId, itemId, objId, 1, QStringLiteral("SP001"), QStringLiteral("3"),
                 QStringLiteral("0.05"), planQty);
    addComponent(project, planId, sectionId, itemId, objId, 1, QStringLiteral("SP004"), QStringLiteral("2"),
                 QStringLiteral("0"), planQty);
}

} // namespace

// The part's UN is also used as its Catalogue code. Fit1 is 0 and every part is given manufacturer
// 9000.
void addPart(const QString &un, const QString &description, const QString &net2, const QString &tom)
{
    Db::exec(QStringLiteral("Insert Into PART (UN, Catalogue, ManDesc, Description, Net2, Fit1, TOM, Manufacturer) "
                            "Values (:UN, :UN, 'Specials', :Description, :Net2, 0, :TOM, 9000)"),
             {{QStringLiteral("UN"), un},
              {QStringLiteral("Description"), description},
              {QStringLiteral("Net2"), dec(net2)},
              {QStringLiteral("TOM"), tom}});
}

// IsMultiline and ShapeType are set to 1 only for groups drawn as an object (objId > 0). Free
// items with objId 0 get 0 for both.
void addGroup(const QString &project, int id, int planId, int sectionId, int itemId, int objId, int kitId,
              const QVariant &un, const QString &description, const QString &qty, const QString &cost,
              const QString &fit, const QString &uom, int isRemovedArea, int parentId)
{
    Db::exec(QStringLiteral(
                 "Insert Into PlanItemGroup (ID, Project, PlanID, SectionID, ItemID, ObjID, IsMultiline, ShapeType, "
                 "UN, KitID, Description, Qty, UOM, Cost, Fit, IsRemovedArea, ParentID) Values (:ID, :Project, "
                 ":PlanID, :SectionID, :ItemID, :ObjID, :IsMultiline, :ShapeType, :UN, :KitID, :Description, :Qty, "
                 ":UOM, :Cost, :Fit, :IsRemovedArea, :ParentID)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("Project"), project},
              {QStringLiteral("PlanID"), planId},
              {QStringLiteral("SectionID"), sectionId},
              {QStringLiteral("ItemID"), itemId},
              {QStringLiteral("ObjID"), objId},
              {QStringLiteral("IsMultiline"), objId > 0 ? 1 : 0},
              {QStringLiteral("ShapeType"), objId > 0 ? 1 : 0},
              {QStringLiteral("UN"), un},
              {QStringLiteral("KitID"), kitId},
              {QStringLiteral("Description"), description},
              {QStringLiteral("Qty"), dec(qty)},
              {QStringLiteral("UOM"), uom},
              {QStringLiteral("Cost"), dec(cost)},
              {QStringLiteral("Fit"), dec(fit)},
              {QStringLiteral("IsRemovedArea"), isRemovedArea},
              {QStringLiteral("ParentID"), parentId}});
}

// Every component is written with unit 'Each', whatever the part's own unit is.
void addComponent(const QString &project, int planId, int sectionId, int itemId, int objId, int kitId,
                  const QString &un, const QString &qty, const QString &fit, const QString &planQty)
{
    Db::exec(QStringLiteral("Insert Into PlanAss (Project, PlanID, SectionID, ItemID, ObjID, KitID, UN, Qty, Fit, "
                            "UOM, PlanQty) Values (:Project, :PlanID, :SectionID, :ItemID, :ObjID, :KitID, :UN, "
                            ":Qty, :Fit, 'Each', :PlanQty)"),
             {{QStringLiteral("Project"), project},
              {QStringLiteral("PlanID"), planId},
              {QStringLiteral("SectionID"), sectionId},
              {QStringLiteral("ItemID"), itemId},
              {QStringLiteral("ObjID"), objId},
              {QStringLiteral("KitID"), kitId},
              {QStringLiteral("UN"), un},
              {QStringLiteral("Qty"), dec(qty)},
              {QStringLiteral("Fit"), dec(fit)},
              {QStringLiteral("PlanQty"), dec(planQty)}});
}

// Builds the BOQ project whose expected bills are worked out in BoqExpected.h, plus a second
// project that uses the same assembly.
void createBoqProject()
{
    Db::writeStep([] {
        addPart(QStringLiteral("SP001"), QStringLiteral("Cable 2.5mm T&E"), QStringLiteral("1.2"),
                QStringLiteral("Metre"));
        // "sp001" differs from SP001 only in case, so the two are separate catalogue parts and
        // test case-sensitive matching.
        addPart(QStringLiteral("sp001"), QStringLiteral("Twin cable (old code)"), QStringLiteral("1.25"),
                QStringLiteral("Metre"));
        addPart(QStringLiteral("SP002"), QStringLiteral("Socket outlet 13A"), QStringLiteral("4.5"),
                QStringLiteral("Each"));
        addPart(QStringLiteral("SP003"), QStringLiteral("Back box 35mm"), QStringLiteral("0.75"),
                QStringLiteral("Each"));
        addPart(QStringLiteral("SP006"), QStringLiteral("Floor tile 300x300"), QStringLiteral("2"),
                QStringLiteral("Sq"));
        // The catalogue's assembly 1 lists SP001, SP002 and SP003 once each. The components
        // recorded on the plan come from addKitComponents and differ from this list.
        Db::exec(QStringLiteral("Insert Into ASS (ID, Name, UOM) Values (1, 'Double socket kit', 'Each')"));
        for (const char *un : {"SP001", "SP002", "SP003"})
            Db::exec(QStringLiteral("Insert Into ASSDETAIL (AssID, UN, Qty, Fit) Values (1, :UN, 1, 0.1)"),
                     {{QStringLiteral("UN"), QString::fromLatin1(un)}});

        const QString p = kProject;
        addHeader(p);
        addPlan(p, kPlanGround, QStringLiteral("Ground Floor"));
        addPlan(p, kPlanFirst, QStringLiteral("First Floor"));
        addSection(p, kSectionPower, kPlanGround, QStringLiteral("Power"));
        addSection(p, kSectionLighting, kPlanGround, QStringLiteral("Lighting"));
        addSection(p, kSectionGeneral, kPlanFirst, QStringLiteral("General"));

        const int g = kPlanGround, f = kPlanFirst;
        const auto s = [](const char *t) { return QString::fromUtf8(t); };
        // Group 101 is drawn as object 5, a path, and the groups after it are free items with
        // ObjID 0.
        addGroup(p, 101, g, kSectionPower, 1001, 5, 0, s("SP001"), s("Cable 2.5mm T&E"), s("10.5"), s("1.2"), s("0.1"),
                 s("Metre"));
        addGroup(p, 102, g, kSectionPower, 1002, 0, 0, s("sp001"), s("Twin cable run"), s("4"), s("1.25"), s("0.1"),
                 s("metre"));
        // The two labour lines differ in spelling and in UN: the first has an empty string and the
        // second a null string. Both cases reach the reports.
        addGroup(p, 103, g, kSectionPower, 1003, 0, 0, s(""), s("Labour - testing"), s("2"), s("30"), s("1"), s("Hr"));
        addGroup(p, 104, g, kSectionPower, 1004, 0, 0, QVariant(QMetaType(QMetaType::QString)), s("labour - TESTING"),
                 s("1.5"), s("30"), s("1"), s("Hr"));
        // A kit item (KitID 1, quantity 3) whose components are written right after it with
        // planQty 3.
        addGroup(p, 105, g, kSectionPower, 1005, 0, 1, s(""), s("Double socket kit"), s("3"), s("8.85"), s("0.5"),
                 s("Each"));
        addKitComponents(p, g, kSectionPower, 1005, 0, s("3"));
        addGroup(p, 106, g, kSectionPower, 1006, 6, 0, s("SP006"), s("Floor tile 300x300"), s("20"), s("2"), s("0.3"),
                 s("Sq"));
        // Group 107 is marked as a removed area (IsRemovedArea 1) with ParentID 106, the floor
        // tile group it is cut out of.
        addGroup(p, 107, g, kSectionPower, 1010, 7, 0, s("SP006"), s("Floor tile 300x300"), s("5"), s("2"), s("0.3"),
                 s("Sq"), 1, 106);

        // The same kit is drawn as object 8 across items 1020 and 1021. Their component planQty
        // values of 1.2 and 0.8 add up to the group's quantity of 2.
        addGroup(p, 108, g, kSectionLighting, 1020, 8, 1, s(""), s("Double socket kit"), s("2"), s("8.85"), s("0.5"),
                 s("Each"));
        addKitComponents(p, g, kSectionLighting, 1020, 8, s("1.2"));
        addKitComponents(p, g, kSectionLighting, 1021, 8, s("0.8"));
        // SP005 has no PART row, so this group names a part that is not in the catalogue.
        addGroup(p, 109, g, kSectionLighting, 1030, 0, 0, s("SP005"), s("Old fitting"), s("6"), s("2"), s("0.2"),
                 s("Each"));

        addGroup(p, 110, f, kSectionGeneral, 1040, 0, 0, s("SP002"), s("Socket outlet 13A"), s("5"), s("4.5"),
                 s("0.25"), s("Each"));
        addGroup(p, 111, f, kSectionGeneral, 1041, 0, 0, s(""), s("Labour - testing"), s("1"), s("30"), s("1"),
                 s("Hr"));

        // Another project drew the same assembly after it had been changed to five sockets.
        const QString o = kOtherProject;
        addHeader(o);
        addPlan(o, 13, QStringLiteral("Basement"));
        addSection(o, 24, 13, QStringLiteral("UnSpecified"));
        // Here the kit has quantity 7, and each unit holds 5 SP002. That differs from the BOQ
        // project's components for the same KitID.
        addGroup(o, 120, 13, 24, 1050, 8, 1, s(""), s("Double socket kit"), s("7"), s("25.35"), s("1.35"), s("Each"));
        addComponent(o, 13, 24, 1050, 8, 1, s("SP002"), s("5"), s("0.25"), s("7"));
    });
}

// Builds two projects that stress layout: one with Chinese, Greek and Cyrillic text and a quantity
// of 1000, and one filled with the widest letters and the largest amounts.
void createWideProjects()
{
    Db::writeStep([] {
        const auto s = [](const char *t) { return QString::fromUtf8(t); };
        addPart(s("SP011"), s("配电箱 Main distribution board"), s("6420.9"), s("Each"));
        const QString c = kCjkProject;
        addHeader(c, s("北京建筑工程有限公司 Ελληνική Κατασκευή ООО Стройка"), s("上海市浦东新区 世纪大道 88号"),
                  s("李明"));
        addPlan(c, 51, s("一层 Ground floor"));
        addSection(c, 61, 51, s("电力 Power"));
        addGroup(c, 501, 51, 61, 5001, 0, 0, s("SP011"), s("配电箱 Main distribution board"), s("1000"), s("6420.9"),
                 s("125.5"), s("Each"));
        addGroup(c, 502, 51, 61, 5002, 0, 0, s(""), s("Ελληνικά Кириллица testing"), s("1"), s("1.95"), s("0.25"),
                 s("Hr"));

        // Part numbers of 13 letters, units of 10 letters and prices of 99999.9999 give every
        // column its widest value.
        addPart(s("WWWWWWWWWWWWW"), s("Switchgear"), s("99999.9999"), s("WWWWWWWWWW"));
        addPart(s("MMMMMMMMMMMMM"), s("Transformer"), s("99999.9999"), s("MMMMMMMMMM"));
        const QString w = kWideProject;
        // The longest names the header holds, in the widest letter.
        addHeader(w, QString(50, u'W'), QString(50, u'W'), QString(25, u'W'));
        addPlan(w, 52, s("Ground floor"));
        addSection(w, 62, 52, s("UnSpecified"));
        addGroup(w, 511, 52, 62, 5101, 0, 0, s("WWWWWWWWWWWWW"), s("Switchgear"), s("9999.9999"), s("99999.9999"),
                 s("99999.9999"), s("WWWWWWWWWW"));
        addGroup(w, 512, 52, 62, 5102, 0, 0, s("MMMMMMMMMMMMM"), s("Transformer"), s("9999.9999"), s("99999.9999"),
                 s("99999.9999"), s("MMMMMMMMMM"));
    });
}

// Builds a volume project from seeded random data and returns how many PlanAss rows it wrote. The
// parts are numbered BP00001 upwards. Objects are spread over four plans of five sections, and
// every fourth object is a kit that gets its component rows.
int createLargeProject(const QString &project, int objects, int parts, int assemblies)
{
    // A fixed seed gives the same parts, kits and quantities on every run.
    QRandomGenerator rnd(20260316);
    int planAss = 0;
    Db::writeStep([&] {
        // rnd.bounded(1, maxUnits) never returns maxUnits, so the result ranges from 0.01 to
        // (maxUnits - 1) / 100. For example, decimal(5000) is at most 49.99.
        const auto decimal = [&](int maxUnits) { return QString::number(rnd.bounded(1, maxUnits) / 100.0, 'f', 2); };
        QSqlQuery part(Db::connection());
        // Prepared once and executed for every part with positional binds. This avoids building
        // one statement per row.
        part.prepare(QStringLiteral("Insert Into PART (UN, Catalogue, ManDesc, Description, Net2, Fit1, TOM, "
                                    "Manufacturer) Values (?, ?, 'Specials', ?, ?, ?, ?, 9000)"));
        const QStringList units{QStringLiteral("Each"), QStringLiteral("Metre"), QStringLiteral("Sq"),
                                QStringLiteral("Pack")};
        for (int i = 1; i <= parts; ++i) {
            const QString un = QStringLiteral("BP%1").arg(i, 5, 10, QLatin1Char('0'));
            part.addBindValue(un);
            part.addBindValue(un);
            // The trailing letter cycles A to Z with i % 26, so the descriptions do not all sort
            // alike.
            part.addBindValue(QStringLiteral("Part %1 %2").arg(i).arg(QChar(u'A' + i % 26)));
            part.addBindValue(decimal(5000));
            part.addBindValue(decimal(200));
            part.addBindValue(units[i % units.size()]);
            if (!part.exec())
                Db::raise(part.lastError());
        }
        struct Kit {
            QStringList un;
            QStringList qty;
            QStringList fit;
        };
        // Index 0 is left unused, so kits[a] belongs to assembly a.
        std::vector<Kit> kits(size_t(assemblies) + 1);
        for (int a = 1; a <= assemblies; ++a) {
            Db::exec(QStringLiteral("Insert Into ASS (ID, Name, UOM) Values (:ID, :Name, 'Each')"),
                     {{QStringLiteral("ID"), 1000 + a}, {QStringLiteral("Name"), QStringLiteral("Kit %1").arg(a)}});
            // Each kit tries 4 to 10 components. A part number drawn twice is skipped, so a kit
            // can end up with fewer.
            const int n = 4 + int(rnd.bounded(7));
            for (int c = 0; c < n; ++c) {
                // A few components refer to parts that are no longer in the catalogue.
                const int p = int(rnd.bounded(parts + parts / 50)) + 1;
                const QString un = QStringLiteral("BP%1").arg(p, 5, 10, QLatin1Char('0'));
                if (kits[size_t(a)].un.contains(un))
                    continue;
                kits[size_t(a)].un << un;
                kits[size_t(a)].qty << QString::number(1 + rnd.bounded(4));
                kits[size_t(a)].fit << decimal(50);
            }
        }
        Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Estimator, Client, Site) Values (:Project, "
                                "'Bench', 'Bench client', 'Bench site')"),
                 {{QStringLiteral("Project"), project}});
        // Section IDs run from 5001 to 5020, five to each plan in plan order.
        int sectionId = 5000;
        for (int plan = 1; plan <= 4; ++plan) {
            Db::exec(QStringLiteral("Insert Into Plans (ID, Project, Description) Values (:ID, :Project, :D)"),
                     {{QStringLiteral("ID"), 5000 + plan},
                      {QStringLiteral("Project"), project},
                      {QStringLiteral("D"), QStringLiteral("Plan %1").arg(plan)}});
            for (int s = 1; s <= 5; ++s)
                Db::exec(QStringLiteral("Insert Into PlanSection (ID, Project, PlanID, Description) Values (:ID, "
                                        ":Project, :PlanID, :D)"),
                         {{QStringLiteral("ID"), ++sectionId},
                          {QStringLiteral("Project"), project},
                          {QStringLiteral("PlanID"), 5000 + plan},
                          {QStringLiteral("D"), QStringLiteral("S%1").arg(s)}});
        }
        QSqlQuery group(Db::connection());
        group.prepare(QStringLiteral(
            "Insert Into PlanItemGroup (ID, Project, PlanID, SectionID, ItemID, ObjID, KitID, UN, Description, Qty, "
            "UOM, Cost, Fit, IsRemovedArea, ParentID) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"));
        QSqlQuery ass(Db::connection());
        ass.prepare(QStringLiteral("Insert Into PlanAss (Project, PlanID, SectionID, ItemID, ObjID, KitID, UN, Qty, "
                                   "Fit, UOM, PlanQty) Values (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Each', ?)"));
        int itemId = 100000;
        int objId = 0;
        for (int o = 1; o <= objects; ++o) {
            // Objects go round the four plans in turn, and the section moves on every four
            // objects. For example, o = 7 gives plan 5004 and section 5001 + 3 × 5 + 1 = 5017.
            const int plan = 5001 + (o % 4);
            const int section = 5001 + (plan - 5001) * 5 + (o / 4) % 5;
            // Every fourth object is a kit and every third is a path with three items and its own
            // ObjID. o = 12 is both: a kit drawn as a path.
            const bool kit = o % 4 == 0;
            const bool path = o % 3 == 0;
            // The item IDs of all of a path's items are taken here, so the next object's firstItem
            // follows on after them.
            const int firstItem = ++itemId;
            const int items = path ? 3 : 1;
            itemId += items - 1;
            const int obj = path ? ++objId : 0;
            const QString qty = decimal(10000);
            const int a = kit ? 1 + int(rnd.bounded(assemblies)) : 0;
            group.addBindValue(1000000 + o);
            group.addBindValue(project);
            group.addBindValue(plan);
            group.addBindValue(section);
            group.addBindValue(firstItem);
            group.addBindValue(obj);
            group.addBindValue(a);
            if (kit) {
                group.addBindValue(QString());
                group.addBindValue(QStringLiteral("Kit %1").arg(a));
            } else if (o % 10 == 1) {
                group.addBindValue(QString()); // free text
                group.addBindValue(QStringLiteral("Labour item %1").arg(o % 97));
            } else {
                const int p = int(rnd.bounded(parts + parts / 50)) + 1;
                group.addBindValue(QStringLiteral("BP%1").arg(p, 5, 10, QLatin1Char('0')));
                group.addBindValue(QStringLiteral("Part %1").arg(p));
            }
            group.addBindValue(qty);
            group.addBindValue(units[o % units.size()]);
            group.addBindValue(decimal(5000));
            group.addBindValue(decimal(100));
            if (!group.exec())
                Db::raise(group.lastError());
            // Only kits get PlanAss rows. Each item of a kit path repeats the kit's full component
            // list, with PlanQty set to the group's quantity.
            if (!kit)
                continue;
            const Kit &k = kits[size_t(a)];
            for (int i = 0; i < items; ++i) {
                for (int c = 0; c < k.un.size(); ++c) {
                    ass.addBindValue(project);
                    ass.addBindValue(plan);
                    ass.addBindValue(section);
                    ass.addBindValue(firstItem + i);
                    ass.addBindValue(obj);
                    ass.addBindValue(1000 + a);
                    ass.addBindValue(k.un[c]);
                    ass.addBindValue(k.qty[c]);
                    ass.addBindValue(k.fit[c]);
                    ass.addBindValue(qty);
                    if (!ass.exec())
                        Db::raise(ass.lastError());
                    ++planAss;
                }
            }
        }
    });
    return planAss;
}

// Draws a white picture with a grid, a red rectangle, a blue circle and a centred title, so
// reports can place a plan image of any size. Pen widths and the grid step grow with the width but
// never drop below 2 or 3 pixels and a 40-pixel step.
QImage planPicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(60, 60, 60), std::max(2, width / 800)));
    const int step = std::max(40, width / 12);
    for (int x = step; x < width; x += step)
        p.drawLine(x, step / 2, x, height - step / 2);
    for (int y = step; y < height; y += step)
        p.drawLine(step / 2, y, width - step / 2, y);
    p.setPen(QPen(Qt::red, std::max(3, width / 400)));
    p.drawRect(width / 8, height / 8, width / 3, height / 4);
    p.setPen(QPen(Qt::blue, std::max(3, width / 400)));
    p.drawEllipse(QPoint(width * 2 / 3, height * 2 / 3), width / 10, width / 10);
    QFont f(QStringLiteral("DejaVu Sans"));
    // The title's pixel size is a 25th of the height, but never below 12.
    f.setPixelSize(std::max(12, height / 25));
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, width, height / 10), Qt::AlignCenter, QStringLiteral("GROUND FLOOR PLAN"));
    return img;
}

} // namespace ReportFixture
