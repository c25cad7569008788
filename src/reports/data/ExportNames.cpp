/*
 * Turns project, plan and section texts into file names for exports, and builds the message shown
 * after one. Every name part passes through FileNamePart first.
 */
#include "ExportNames.h"

#include <QDir>

QString FileNamePart(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            continue;
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            out += u'_';
        else
            out += c;
    }
    // Windows drops trailing dots and blanks; a leading dot hides the file here.
    while (!out.isEmpty() && (out.back().isSpace() || out.back() == u'.'))
        out.chop(1);
    // "  .Plan: A. " becomes "Plan_ A": the colon is replaced, the trailing blank and dot go
    // first, then the two leading blanks and the dot.
    while (!out.isEmpty() && (out.front().isSpace() || out.front() == u'.'))
        out.remove(0, 1);
    return out;
}

QString PlanExportFileName(const QString &folder, const QString &project, const QString &plan,
                           const QString &extension)
{
    QString name = FileNamePart(project);
    const QString planPart = FileNamePart(plan);
    if (!planPart.isEmpty())
        name = name.isEmpty() ? planPart : name + QStringLiteral(" - ") + planPart;
    if (name.isEmpty())
        name = QStringLiteral("Plan");
    return QDir(folder).filePath(name + extension);
}

QString ReportExportName(const QString &project, int entry, const QString &entryText, const QString &plan,
                         const QString &section)
{
    QStringList parts;
    // An empty project adds no part, so the name can begin with the plan or entry text; with every
    // text empty the result is empty.
    if (const QString p = FileNamePart(project); !p.isEmpty())
        parts << p;
    const QString planPart = FileNamePart(plan);
    const QString sectionPart = FileNamePart(section);
    if (entry == 2 && !planPart.isEmpty())
        parts << planPart << QStringLiteral("All Sections");
    else if (entry == 3 && !planPart.isEmpty() && !sectionPart.isEmpty())
        parts << planPart << sectionPart;
    else if (entry == 1)
        parts << QStringLiteral("All Plans");
    else
        parts << FileNamePart(entryText);
    return parts.join(QStringLiteral(" - "));
}

QString ExportedText(const QStringList &files)
{
    if (files.isEmpty())
        return QString();
    QString text = QStringLiteral("Exported to ") + QDir::toNativeSeparators(files.first());
    // Only the first path is shown: three files add a carriage return and "and 2 more files beside
    // it."
    if (files.size() > 1)
        text += QStringLiteral("\rand %1 more files beside it.").arg(files.size() - 1);
    return text;
}
