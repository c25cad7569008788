/*
 * Binds Ranges and Suppliers to their dialogs with the Insert and OK buttons hidden, so both open
 * for maintenance only, then registers both dialogs as pickers.
 */
#include "RangeCommands.h"

#include "TfrmMain.h"
#include "TfrmProductRange.h"
#include "TfrmSupplierSearch.h"

#include <QPushButton>

void WireRangeCommands(TfrmMain &frm)
{
    TfrmMain *w = &frm;
    frm.setCommand(frm.actions().acRanges, [w] {
        TfrmProductRange f(w);
        f.btnInsert->hide();
        f.exec();
    });
    frm.setCommand(frm.actions().acSuppliers, [w] {
        TfrmSupplierSearch f(w);
        f.btnOk->hide();
        f.exec();
    });
    TfrmProductRange::registerPicker();
    TfrmSupplierSearch::registerPicker();
}
