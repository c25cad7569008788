#pragma once

#include "DataModuleConnection.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"
#include "TestEnv.h"
#include "TfrmMain.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QToolButton;
class QWidget;

// What the take-off tests set up again and again: the take-off tables, a project with one
// plan and section, the main window on it, and the mouse on its plan view.
namespace TakeoffFixture
{

// A white drawing of the given size.
QImage blankDrawing(QSize size);

// Empties PlanAss, PlanItem, PlanItemGroup, PlanSection, Plans and PlanHeader.
void emptyTakeoffTables();

// Project P1 of 'Client' with plan "Ground" (NextMultiLineID as given, the column's default
// otherwise) and its section "UnSpecified"; returns the plan's ID.
int addProjectP1(std::optional<int> nextMultiLineId = std::nullopt);

// A plan of `project` with no section chosen, and a section of a plan; each returns the new ID.
int addPlan(const QString &project, const QString &name);
int addSection(const QString &project, int plan, const QString &name);

// The assembly "Socket kit" (Each) of parts K1 (Each), K2 (Metre) and K3 (Pack) of maker 100
// "Acme", in `quantities` of each, in place of any parts and assemblies there were; returns the
// assembly's ID.
int addSocketKit(const QList<QVariant> &quantities);

// On the test server, in one write: a project with a calibrated plan "Ground floor" at 100 %
// showing `drawing`, and its section "UnSpecified". Fails the running test on an error.
void addServerProject(const QString &project, const QImage &drawing, int *plan, int *section);

// The button the ribbon shows for `action`, or null.
QToolButton *ribbonButton(const QWidget &window, QAction *action);

} // namespace TakeoffFixture

// The main window's tests on a fresh embedded database: a base for the test class, whose slots
// call these. The members keep the names the tests use.
class TakeoffWindowTest
{
protected:
    // initTestCase: the environment, the database and the connection for the whole run, in
    // English (UK) when `ukLocale`.
    void startDatabase(bool ukLocale = true);
    // cleanupTestCase.
    void stopDatabase();
    // cleanup: the window closed, and no prompt came that the case did not script.
    void endCase();

    // The main window of `size` shown (and made active when `activate`) and project P1 opened in
    // it; `openPlan` stands for the plan store.
    void openProjectP1(std::function<void(int planId)> openPlan, QSize size = QSize(1400, 900), bool activate = true);

    QWidget *viewport() const;
    void press(QPoint at, Qt::MouseButton b = Qt::LeftButton);
    void release(QPoint at, Qt::MouseButton b = Qt::LeftButton);
    void click(QPoint at, Qt::MouseButton b = Qt::LeftButton) { press(at, b), release(at, b); }
    QToolButton *ribbonButton(QAction *action) const { return TakeoffFixture::ribbonButton(*m_w, action); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<TDataModuleConnection> m_conn;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TfrmMain> m_w;
};
