#pragma once

#include <QString>
#include <QStringList>

// The PDF extractor's settings file: an XML document whose root element has a child
// lastExtractedFile holding the base path of the page images it wrote last
// (<base>_1.jpg, <base>_2.jpg, ...). The extractor also keeps its last resolution and folder.
struct PdfExtractorSettings {
    QString lastExtractedFile;
    int resolution = 200;
    QString lastFolder;

    // The settings of the file at `path`; defaults when it is missing or unreadable.
    static PdfExtractorSettings read(const QString &path);
    // Writes the file, creating its folder. Returns false when it cannot be written.
    bool write(const QString &path) const;
    // The user's file: <user config folder>/PdfExtractor/setting.xml.
    static QString defaultPath();
};

// The lastExtractedFile of the settings file, trimmed; empty when missing.
QString readLastExtractedFile(const QString &xmlPath);

// Page image n (1-based) of an extraction: base + "_" + n + ".jpg".
QString extractedPageFile(const QString &base, int n);
// The page images of an extraction in order, stopping at the first page that does not exist.
QStringList extractedPageFiles(const QString &base);
