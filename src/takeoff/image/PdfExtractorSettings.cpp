/*
 * Loads and saves the PDF extractor's XML settings and finds the page images of its last
 * extraction. read keeps the defaults for anything that is missing, unreadable or invalid. write
 * replaces the file through QSaveFile.
 */
#include "PdfExtractorSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

PdfExtractorSettings PdfExtractorSettings::read(const QString &path)
{
    PdfExtractorSettings s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return s;
    QXmlStreamReader xml(&f);
    // Enters the root element whatever its name.
    if (!xml.readNextStartElement())
        return s;
    // Only the root's own children count.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("lastExtractedFile")) {
            // IncludeChildElements joins the text of any nested elements instead of failing on
            // them.
            s.lastExtractedFile = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (name == QLatin1String("resolution")) {
            bool ok = false;
            const int dpi = xml.readElementText().trimmed().toInt(&ok);
            // A value that is not a number, or is not positive, leaves the default of 200.
            if (ok && dpi > 0)
                s.resolution = dpi;
        } else if (name == QLatin1String("lastFolder")) {
            s.lastFolder = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
    return s;
}

bool PdfExtractorSettings::write(const QString &path) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&f);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("PdfExtractor"));
    xml.writeTextElement(QStringLiteral("lastExtractedFile"), lastExtractedFile);
    xml.writeTextElement(QStringLiteral("resolution"), QString::number(resolution));
    xml.writeTextElement(QStringLiteral("lastFolder"), lastFolder);
    xml.writeEndElement();
    xml.writeEndDocument();
    // When the writer has an error commit is never called, and QSaveFile then discards what it
    // wrote and leaves the old file in place.
    return !xml.hasError() && f.commit();
}

QString PdfExtractorSettings::defaultPath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Drops trailing slashes so the join gives a single slash, but keeps a lone "/".
    while (config.size() > 1 && config.endsWith(QLatin1Char('/')))
        config.chop(1);
    return config + QStringLiteral("/PdfExtractor/setting.xml");
}

QString readLastExtractedFile(const QString &xmlPath)
{
    return PdfExtractorSettings::read(xmlPath).lastExtractedFile;
}

QString extractedPageFile(const QString &base, int n)
{
    return base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".jpg");
}

QStringList extractedPageFiles(const QString &base)
{
    QStringList pages;
    // With an empty base the loop would probe "_1.jpg" in the working folder.
    if (base.isEmpty())
        return pages;
    for (int n = 1;; ++n) {
        const QString page = extractedPageFile(base, n);
        // Stops at the first gap: if page 2 is missing, page 3 is never listed.
        if (!QFileInfo(page).isFile())
            break;
        pages << page;
    }
    return pages;
}
