// The catalogue half of the take-off: the "Database" pages, the current database item with the
// Insert fields, the page-change searches and the Save Cost and Save Time commands.
#include "TfrmMain.h"

#include "CatalogueItemPicker.h"
#include "HelpWindow.h"
#include "TTakeoffCatalogue.h"

#include <QTabWidget>

void TfrmMain::createCatalogue()
{
    TTakeoffCatalogue::Controls c;
    c.partsPage = FPages.tsPartsDatabase;
    c.assemblyPage = FPages.tsAssemblyDatabase;
    c.fields = {FControls.cbDbItem, FControls.edDbItem,  FControls.edCost,   FControls.edFit,
                FControls.edUOM,    FActions.acSaveCost, FActions.acSaveTime};
    FCatalogue = new TTakeoffCatalogue(FFolders.ProgramIni, c, this);
    FCatalogue->setAutoSearch(FAutoSearch);
    FCatalogue->setCommandsEnabled([this] { return projectOpen(); });
    FCatalogue->showPlanPage = [this] { FPages.pcMain->setCurrentWidget(FPages.tsPlan); };
    FCatalogue->showHelpTopic = [this](int topic) { ShowHelpTopic(topic); };
    FCatalogue->showHelpKeyword = [this](const QString &keyword) {
        if (!FHelpWindow)
            FHelpWindow = new HelpWindow(FFolders.ProgDir + QStringLiteral("/Help"), this);
        FHelpWindow->showKeyword(keyword);
    };
    partsSearchHook = [this] { FCatalogue->SearchParts(); };
    assemblySearchHook = [this] { FCatalogue->SearchAssemblies(); };
    setCommand(FActions.acSaveCost, [this] { FCatalogue->picker().SaveCost(); });
    setCommand(FActions.acSaveTime, [this] { FCatalogue->picker().SaveTime(); });
    // The window's own record of where the item came from follows the item.
    connect(&FCatalogue->picker(), &CatalogueItemPicker::changed, this,
            [this] { FSelectedGrid = FCatalogue->picker().selectedGrid(); });
}
