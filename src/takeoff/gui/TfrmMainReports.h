#pragma once

class TfrmMain;

// Gives the main window's Reports, Export Plan To Jpeg and Export Plan To Pdf commands their
// work: the Reports window over the open project, and the marked-up plan through the plan
// report template. The program calls it once after creating the window.
void WireReportCommands(TfrmMain &frm);
