#pragma once

class TfrmMain;

// Gives the main window its "Discounts" command (the Discount Administrator) and its "New db
// Item" command (the new item dialog on the take-off's own catalogue), and registers the two
// mark-up group dialogs as the catalogue's pickers. The program calls it once after creating
// the window.
void WireDiscountCommands(TfrmMain &frm);
