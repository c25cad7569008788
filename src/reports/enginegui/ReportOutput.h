#pragma once

#include "Prompts.h"
#include "Report.h"
#include "ReportExport.h"

#include <optional>

class QPrinter;
class QWidget;

// The report engine's windows, for the program's report commands:
//
//   if (!prepareReport(report, this)) return;          // progress shown; false: cancelled
//   previewReport(report.prepared(), this);             // Screen
//   printReport(report.prepared(), showSetup, this);    // Printer
//   exporter.fileName = name + ReportExporter::extension(exporter.format);
//   exporter.showDialog = showExportOptions;
//   exportReport(report.prepared(), exporter, this);    // File: the written files, empty when cancelled
//
// Failures throw ReportError for the caller's error box.

// Lays the report out with a progress window for long reports. False when the user cancelled.
bool prepareReport(Report &report, QWidget *parent);

// The preview window (modal); the user can print from it.
void previewReport(const PreparedReport &report, QWidget *parent);

// Prints on the default printer, after the print dialog when `showPrintDialog`. False when the
// dialog or the progress window was cancelled.
bool printReport(const PreparedReport &report, bool showPrintDialog, QWidget *parent);
bool printReport(const PreparedReport &report, QPrinter &printer, bool showPrintDialog, QWidget *parent);

// Runs the exporter: first its options dialog when `exporter.showDialog` (the user may change
// the file name and options there; the exporter keeps them), then, when the file is there
// already, the question whether to replace it, then the export with progress.
// Returns the files written; empty when cancelled.
QStringList exportReport(const PreparedReport &report, ReportExporter &exporter, QWidget *parent);

// The types a report is saved as, in the save dialog's order: 1 PDF, 2 CSV, 3 RTF, 4 HTML.
const QStringList &reportSaveFilters();
ExportFormat reportFormatOfFilter(int index);

// Asks for an export's file name without its extension through `dialog`, offering the type
// `filterIndex` (1-based in reportSaveFilters) and following the type the user chooses. With
// `acceptTypedExtension`, an extension of the chosen type is taken off the name; any other
// extension is explained and the name asked once more. Nothing when cancelled.
std::optional<QString> askReportFileName(Prompts::FileDialog &dialog, int &filterIndex, bool acceptTypedExtension);
