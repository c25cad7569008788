/*
 * Each command click builds a new modal search window on the stack, parented to the main window
 * and with its OK button hidden.
 */
#include "ContactCommands.h"

#include "TfrmCustomerSearch.h"
#include "TfrmMain.h"
#include "TfrmSiteSearch.h"

#include <QPushButton>

void WireContactCommands(TfrmMain &frm)
{
    TfrmMain *w = &frm;
    frm.setCommand(frm.actions().acClients, [w] {
        TfrmCustomerSearch f(w);
        f.btnOk->hide();
        f.exec();
    });
    frm.setCommand(frm.actions().acSites, [w] {
        TfrmSiteSearch f(w);
        f.btnOk->hide();
        f.exec();
    });
}
