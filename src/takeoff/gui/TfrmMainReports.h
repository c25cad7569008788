#pragma once

#include "PlanExportImage.h"

class TfrmMain;

// The open plan's paper as the plan export lays it out: its Size's sheet (unless the image was
// reduced at import) and its Dpi.
TPlanPaper PlanPaper(TfrmMain &frm);

// Gives the main window's Reports, Export Plan To Jpeg and Export Plan To Pdf commands their
// work: the Reports window over the open project, and the marked-up plan through the plan
// report template. The program calls it once after creating the window.
void WireReportCommands(TfrmMain &frm);
