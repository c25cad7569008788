/*
 * Registers the mark-up pickers, then binds Discounts to a modal TfrmDiscount on the program ini
 * and folder, and New db Item to TfrmItemsNew on the open catalogue.
 */
#include "DiscountCommands.h"

#include "TTakeoffCatalogue.h"
#include "TfrmDiscount.h"
#include "TfrmItemsNew.h"
#include "TfrmMain.h"
#include "TfrmMarkupGroup.h"

void WireDiscountCommands(TfrmMain &frm)
{
    RegisterMarkupPickers();
    TfrmMain *w = &frm;
    frm.setCommand(frm.actions().acDiscounts, [w] {
        TfrmDiscount f(w->folders().ProgramIni, w->folders().ProgDir, w);
        f.exec();
    });
    frm.setCommand(frm.actions().acNewDbItem, [w] {
        // With no catalogue open, the command does nothing.
        if (!w->catalogue())
            return;
        TfrmItemsNew f(w->catalogue()->dmData(), w->catalogue()->picker(), w);
        f.exec();
    });
}
