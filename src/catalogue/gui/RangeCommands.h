#pragma once

class TfrmMain;

// Gives the main window's "Ranges" and "Suppliers" commands their windows, opened for
// maintenance (without "Insert"), and registers both windows as the catalogue's pickers. The
// program calls it once after creating the main window.
void WireRangeCommands(TfrmMain &frm);
