/*
 * Fills the take-off tables through Db and gives the window tests a base that sets up a private
 * home, a copied embedded database and the main window, then presses the mouse on the plan view.
 * startDatabase runs once before the cases and stopDatabase once after them. Each case opens its
 * window with openProjectP1 and ends with endCase. The row-adding helpers return the IDs that
 * tests then query by, and a plan only has a section to open on once addProjectP1 or addSection
 * has given it one.
 */
#include "TakeoffFixture.h"

#include "AppError.h"
#include "Db.h"
#include "PlanImage.h"
#include "PlanView.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QToolButton>
#include <QtTest>

namespace TakeoffFixture
{

QImage blankDrawing(QSize size)
{
    // The format is RGB32, which has no alpha, and the image is filled white, so the drawing shows
    // as blank paper.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void emptyTakeoffTables()
{
    // Every row is deleted whatever project it belongs to, so a case starts from empty tables
    // whatever an earlier case left behind.
    for (const char *t : {"PlanAss", "PlanItem", "PlanItemGroup", "PlanSection", "Plans", "PlanHeader"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
}

int addProjectP1(std::optional<int> nextMultiLineId)
{
    Db::exec(QStringLiteral("Insert Into PlanHeader (Project, Client) Values ('P1', 'Client')"));
    // With no value given, the insert leaves NextMultiLineID out and the column takes its database
    // default.
    if (nextMultiLineId)
        Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID, NextMultiLineID) Values ('P1', "
                                "'Ground', 0, :Next)"),
                 {{QStringLiteral("Next"), *nextMultiLineId}});
    else
        Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values ('P1', 'Ground', 0)"));
    // The highest plan ID is taken as the row just added, and the section below is attached to it.
    const int plan = Db::scalar(QStringLiteral("Select Max(ID) From Plans")).toInt();
    Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values ('P1', :ID, "
                            "'UnSpecified')"),
             {{QStringLiteral("ID"), plan}});
    return plan;
}

int addPlan(const QString &project, const QString &name)
{
    Db::exec(QStringLiteral("Insert Into Plans (Project, Description, SectionID) Values (:P, :D, 0)"),
             {{QStringLiteral("P"), project}, {QStringLiteral("D"), name}});
    return Db::scalar(QStringLiteral("Select Max(ID) From Plans")).toInt();
}

int addSection(const QString &project, int plan, const QString &name)
{
    Db::exec(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values (:P, :ID, :D)"),
             {{QStringLiteral("P"), project}, {QStringLiteral("ID"), plan}, {QStringLiteral("D"), name}});
    return Db::scalar(QStringLiteral("Select Max(ID) From PlanSection")).toInt();
}

int addSocketKit(const QList<QVariant> &quantities)
{
    for (const char *t : {"ASSDETAIL", "ASS", "PART"})
        Db::exec(QStringLiteral("Delete From %1").arg(QLatin1String(t)));
    // Only maker 100 is removed and put back, so other makers stay and a second call does not add
    // a duplicate row.
    Db::exec(QStringLiteral("Delete From MAN Where Code = 100"));
    Db::exec(QStringLiteral("Insert Into MAN (CODE, DESCRIPTION, SHORTDESC) Values (100, 'Acme', 'ACME')"));
    const QList<std::pair<const char *, const char *>> parts{{"K1", "Each"}, {"K2", "Metre"}, {"K3", "Pack"}};
    // Each part's UN also serves as its catalogue number, and TOM gives its unit.
    for (const auto &[un, tom] : parts)
        Db::exec(QStringLiteral("Insert Into PART (UN, CATALOGUE, MANDESC, DESCRIPTION, NET2, FIT1, TOM, "
                                "MANUFACTURER, RANGE, MAINTAINED) Values (:UN, :UN, 'ACME', 'Part', 2, 0.5, :TOM, "
                                "100, 1, 0)"),
                 {{QStringLiteral("UN"), QString::fromLatin1(un)}, {QStringLiteral("TOM"), QString::fromLatin1(tom)}});
    Db::exec(QStringLiteral("Insert Into ASS (NAME, UOM) Values ('Socket kit', 'Each')"));
    // ASS was emptied above, so its one row is the kit just added.
    const int kit = Db::scalar(QStringLiteral("Select ID From ASS")).toInt();
    // One detail row is added per quantity, paired with the parts in order and stopping at the
    // shorter list: quantities {1, 3} give K1 x 1 and K2 x 3 and no K3 row, and quantities beyond
    // the third are ignored.
    for (int i = 0; i < parts.size() && i < quantities.size(); ++i)
        Db::exec(QStringLiteral("Insert Into ASSDETAIL (ASSID, UN, QTY, FIT, COM, MAINT, AVAILABLE) Values (:A, "
                                ":UN, :Q, 0.25, 0, 0, 1)"),
                 {{QStringLiteral("A"), kit},
                  {QStringLiteral("UN"), QString::fromLatin1(parts[i].first)},
                  {QStringLiteral("Q"), quantities[i]}});
    return kit;
}

void addServerProject(const QString &project, const QImage &drawing, int *plan, int *section)
{
    try {
        // Both inserts run inside one Db::writeStep, and Returning ID hands back each new key
        // without a second query.
        Db::writeStep([&] {
            Db::exec(QStringLiteral("Insert Into PlanHeader (Project) Values (:P)"), {{QStringLiteral("P"), project}});
            *plan = Db::scalar(QStringLiteral("Insert Into Plans (Project, Description, SectionID, ScreenScale, "
                                              "Calibrated, CalibrationFactorX, CalibrationFactorY, "
                                              "CalibrationFactorXY, IMG) Values (:P, 'Ground floor', 0, 100, 1, "
                                              "100, 100, 100, :IMG) Returning ID"),
                               {{QStringLiteral("P"), project}, {QStringLiteral("IMG"), PlanImage::encode(drawing)}})
                        .toInt();
            *section = Db::scalar(QStringLiteral("Insert Into PlanSection (Project, PlanID, Description) Values "
                                                 "(:P, :Plan, 'UnSpecified') Returning ID"),
                                  {{QStringLiteral("P"), project}, {QStringLiteral("Plan"), *plan}})
                           .toInt();
        });
    } catch (const AppError &e) {
        // QFAIL records the failure with the error's message and returns from this helper only.
        QFAIL(qPrintable(e.message()));
    }
}

QToolButton *ribbonButton(const QWidget &window, QAction *action)
{
    // Every descendant button is searched, not only direct children, and the first one whose
    // default action matches is returned.
    for (QToolButton *b : window.findChildren<QToolButton *>())
        if (b->defaultAction() == action)
            return b;
    return nullptr;
}

} // namespace TakeoffFixture

void TakeoffWindowTest::startDatabase(bool ukLocale)
{
    // The default is set before anything is built, so numbers in the whole run are formatted the
    // same whatever the machine's locale is.
    if (ukLocale)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The private home comes first, so settings read later go to its temporary folders.
    m_env = std::make_unique<TestEnv>();
    m_db = std::make_unique<TestDatabase>();
    // QVERIFY2 returns from this function on failure, so no connection object is made on an
    // invalid or unopened database.
    QVERIFY2(m_db->isValid(), qPrintable(m_db->errorString()));
    QVERIFY2(m_db->connect(), qPrintable(m_db->errorString()));
    m_conn = std::make_unique<TDataModuleConnection>(false);
}

void TakeoffWindowTest::stopDatabase()
{
    // The data-module connection is released before the database, whose disconnect expects the
    // queries on the shared connection to be gone.
    m_conn.reset();
    m_db.reset();
}

void TakeoffWindowTest::endCase()
{
    // The window is destroyed before the check, so a prompt raised while it closes counts too;
    // unexpected prompts are reported joined by '|'.
    m_w.reset();
    if (m_prompts)
        QVERIFY2(m_prompts->unexpected.isEmpty(), qPrintable(m_prompts->unexpected.join(QLatin1Char('|'))));
    m_prompts.reset();
}

void TakeoffWindowTest::openProjectP1(std::function<void(int planId)> openPlan, QSize size, bool activate)
{
    m_w = std::make_unique<TfrmMain>();
    // The hook is set before the project opens, so the plan store is in place when opening reaches
    // its plans.
    m_w->openPlanHook = std::move(openPlan);
    m_w->resize(size);
    m_w->show();
    // Each QVERIFY returns on failure, so a window that never shows or never becomes active opens
    // no project.
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    if (activate) {
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    }
    m_w->OpenRecentProject(QStringLiteral("P1"));
    QVERIFY(m_w->projectOpen());
}

QWidget *TakeoffWindowTest::viewport() const
{
    // The mouse helpers below post to this widget, so their `at` points are in viewport
    // coordinates.
    return m_w->pages().planView->viewport();
}

void TakeoffWindowTest::press(QPoint at, Qt::MouseButton b)
{
    // No keyboard modifiers are sent, and click is a press followed by a release at the same
    // point.
    QTest::mousePress(viewport(), b, Qt::NoModifier, at);
}

void TakeoffWindowTest::release(QPoint at, Qt::MouseButton b)
{
    QTest::mouseRelease(viewport(), b, Qt::NoModifier, at);
}
