#pragma once

class TfrmMain;

// Gives the main window's Clients and Sites commands their windows, opened for maintenance
// with their "Insert" button hidden. The program calls it once after creating the window.
void WireContactCommands(TfrmMain &frm);
