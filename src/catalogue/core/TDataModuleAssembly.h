#pragma once

#include "Dataset.h"

#include <QObject>
#include <QString>

// The assemblies as the database window keeps them: the list of assemblies, the lines of the
// current one, and the statements that add, change and delete lines and copy an assembly.
class TDataModuleAssembly : public QObject
{
    Q_OBJECT
public:
    explicit TDataModuleAssembly(const QString &programIni, QObject *parent = nullptr);
    ~TDataModuleAssembly() override;

    // Every column of ASS; changes are written as they are posted.
    Dataset qryAss{QStringLiteral("qryAss")};
    // The lines of the current assembly, reloaded whenever it changes.
    Dataset qryAssDetail{QStringLiteral("qryAssDetail")};

    bool FDecimalFitTimes = true;

    // All assemblies by name, or those whose upper-cased name starts with the text.
    void SelectAssemblies(const QString &name);
    // Re-reads the lines of the current assembly and moves to the last one.
    void RefreshAssemblyDetail();
    // Adds a part to the current assembly, asking for its quantity (1 when the answer is no
    // number or the box is cancelled). Times are decimal hours. A failure shows "Unable to
    // Insert selected Item to this assembly" and is passed on.
    void InsertAssemblyItem(const QString &UN, double Fit, double Com, double Maint);
    // Sets a line's quantity and times; the times arrive as the user sees them (minutes when
    // FDecimalFitTimes is clear). The lines are re-read with the cursor on that line, whether
    // the update worked or not; a failure is passed on.
    void UpdateAssemblyItem(int AssId, const QString &UN, double Qty, double Fit, double Com, double Maint);
    // Deletes the current line without asking. A failure shows "Unable to Delete selected
    // assembly Item" and is passed on.
    void DeleteAssemblyItem();
    // SPCOPYASSEMBLY: a copy of assembly `oldId` named `newName` exactly as given. False, with
    // everything rolled back and nothing shown, when the database refuses.
    bool SPCOPYASSEMBLY(int oldId, const QString &newName);

private:
    void followAssembly();
    QVariant m_loadedAssId;
};
