/*
 * Binds the main window's Items action to a modal Database dialog that receives the window's
 * folders, FEstVideos, and its shell and help callbacks.
 */
#include "CatalogueCommands.h"

#include "TfrmDatabase.h"
#include "TfrmMain.h"

void WireCatalogueCommands(TfrmMain &frm)
{
    TfrmMain *w = &frm;
    frm.setCommand(frm.actions().acItems, [w] {
        TfrmDatabase dlg(w->folders(), w);
        dlg.FEstVideos = w->FEstVideos;
        dlg.doShellExecute = [w](const QString &page) { w->doShellExecute(page); };
        dlg.showHelp = [w](int topic) { w->ShowHelpTopic(topic); };
        dlg.showHelpKeyword = [w](const QString &keyword) { w->ShowHelpKeyword(keyword); };
        dlg.exec();
    });
}
