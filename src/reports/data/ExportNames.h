#pragma once

#include <QString>

// The names exported files are offered under.

// A text made fit to be part of a file name on any system the file may travel to: path
// separators and the characters Windows refuses become "_", control characters go, and so do
// blanks and dots at the ends. "." and ".." become underscores.
QString FileNamePart(const QString &text);

// An exported plan: "<project> - <plan description><extension>" in `folder`; without a plan
// description, the project alone.
QString PlanExportFileName(const QString &folder, const QString &project, const QString &plan,
                           const QString &extension);

// A take-off report, without extension (the export adds it): the project code, then what the
// report covers: "QX1001 - All Plans", "QX1001 - Ground Floor - All Sections",
// "QX1001 - Ground Floor - Lighting". `entry` is the report selection's state number (1, 2, 3);
// without a plan (or section) text, the entry's own text stands for it.
QString ReportExportName(const QString &project, int entry, const QString &entryText, const QString &plan,
                         const QString &section);

// The short confirmation after an export: where the file (or files: a JPEG page each) went.
QString ExportedText(const QStringList &files);
