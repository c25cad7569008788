#pragma once

class TfrmMain;

// Gives the main window's Items command its work: the Database window, shown modally. The
// program calls it once after creating the window.
void WireCatalogueCommands(TfrmMain &frm);
