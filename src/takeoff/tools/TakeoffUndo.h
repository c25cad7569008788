#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QUndoStack>

#include <functional>

class TdmPlan;
class TMeasureHost;

// One take-off object as the section stores it: its PlanItem rows (one, or every segment of a
// path or area), its PlanItemGroup row and its kit rows, read whole from the database.
struct TObjectRows {
    bool multiLine = false;
    int number = 0; // the item's ID, or the path's or area's number (MultiLineID / ObjID)
    QList<QSqlRecord> items;
    QList<QSqlRecord> groups;
    QList<QSqlRecord> kits;

    bool isEmpty() const { return items.isEmpty() && groups.isEmpty() && kits.isEmpty(); }
    int shapeType() const;
    bool isCutOut() const;
    QString description() const;
    // "Line", "Path", "Area", "Cut-out", "Count", "Drop".
    QString kindName() const;

    // The object's rows in the current project, plan and section.
    static TObjectRows read(const TdmPlan &plan, int number, bool multiLine);
};

// Undo and redo of what the take-off changes in the open section: one command per user
// action (a stored object, a delete), each carried out through the same all-or-nothing store
// and delete paths as the action itself (TdmPlan::WriteAction, DeleteTakeoffObject).
//
// Undoing a stored object deletes it as the user's delete does (a cut-out gives its area
// back); redoing it writes back the very rows it had, IDs and quantities included. Undoing a
// delete writes the rows back; redoing it deletes them again. An object that is no longer
// exactly as this seat left it (another seat added to it, changed it or deleted it) is not
// touched: the command is dropped with a message, so undo never removes another seat's work.
//
// The stack belongs to one project, plan and section and is emptied when that changes.
class TTakeoffUndo
{
public:
    explicit TTakeoffUndo(TMeasureHost &host);
    ~TTakeoffUndo();
    TTakeoffUndo(const TTakeoffUndo &) = delete;
    TTakeoffUndo &operator=(const TTakeoffUndo &) = delete;

    QUndoStack &stack() { return m_stack; }
    const QUndoStack &stack() const { return m_stack; }

    // Empties the stack when the open project, plan or section is not the one it was filled in.
    void syncScope();

    // The object was stored (a line, a marker, a finished path or area): "Area: <description>".
    void objectStored(int number, bool multiLine);
    // The object whose rows were read before was deleted by the user: "Delete Area: ...".
    void objectDeleted(const TObjectRows &before);
    // Objects stored between the two calls are one command, "<caption>: <description> (<count>)"
    // (every marker of one Count Similar); endGroup pushes it only when the action committed
    // (`stored`), so a rolled-back action leaves nothing to undo.
    void beginGroup(const QString &caption);
    void endGroup(bool stored);

    // Undoes or redoes the command next in line; a failure is shown and leaves the stack and
    // the database as they were. True when something changed.
    bool undo();
    bool redo();

    // The two steps themselves (also used by the commands when the stack drives them).
    // Deletes the object after checking it is still exactly `rows`; removes its drawn objects.
    void removeObject(const TObjectRows &rows);
    // Writes the rows back after checking nothing holds their place; draws the object.
    void restoreObject(const TObjectRows &rows);
    // The same for several objects in one transaction, all of them or none.
    void removeObjects(const QList<TObjectRows> &all);
    void restoreObjects(const QList<TObjectRows> &all);

    // The message when an object is not as this seat left it ("... not undone." or "... not
    // redone.").
    static QString changedElsewhereText(const QString &caption, bool redoing = false);

    // Called after every change the stack makes (the window refreshes its actions).
    std::function<void()> changed;

private:
    TMeasureHost &m_host;
    QUndoStack m_stack;
    QString m_scopeProject;
    int m_scopePlan = -1;
    int m_scopeSection = 0;
    bool m_scoped = false;
    bool m_grouping = false;
    QString m_groupCaption;
    QList<TObjectRows> m_group;
};
