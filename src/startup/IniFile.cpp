/*
 * Treats an INI file as a list of text lines. load reads it as UTF-8, the unnamed-namespace
 * helpers find a section's line range and a key's line inside it, and save writes the list back
 * through QSaveFile. Each public call loads the file itself and keeps nothing between calls. A
 * write changes, adds or removes only the lines it concerns, so comments and other entries stay as
 * they were.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QStringList IniFile::load() const
{
    QFile f(m_path);
    // A missing or unreadable file acts as an empty one: reads give their defaults and a write
    // creates the file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // The byte-order mark is stripped so a header on the first line is still recognised.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last element; dropping it keeps each save from adding
    // another blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IniFile::save(const QStringList &lines)
{
    const QFileInfo info(m_path);
    // The result is not checked; if the folder cannot be made, open fails and the write returns
    // false.
    QDir().mkpath(info.absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const QString &l : lines) {
        out += l.toUtf8();
        // Every line, the last included, ends in CR LF, whatever endings the file had before.
        out += "\r\n";
    }
    f.write(out);
    return f.commit();
}

namespace {

bool isSectionLine(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    // Example: "  [ fbServer ] " gives the name "fbServer".
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Index range [begin, end) of the section's lines after its header; begin = -1 when missing.
std::pair<int, int> findSection(const QStringList &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        // The first matching header wins; a later section of the same name is never seen.
        if (isSectionLine(lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) {
            int end = i + 1;
            // The range runs to the next header or the end of file, so blank lines before the next
            // section belong to it.
            while (end < lines.size() && !isSectionLine(lines[end]))
                ++end;
            return {i + 1, end};
        }
    }
    return {-1, -1};
}

bool splitKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    // Only ';' marks a comment line; any other line with '=' counts as a key.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    // The line splits at its first '=', so a value may hold more: "Path = a=b" gives key "Path"
    // and value "a=b".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

int findKey(const QStringList &lines, std::pair<int, int> range, const QString &key, QString *value = nullptr)
{
    if (range.first < 0)
        return -1;
    for (int i = range.first; i < range.second; ++i) {
        QString k;
        // value is overwritten by every key line tried, so it is meaningful only when a match is
        // returned.
        if (splitKey(lines[i], &k, value) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const QStringList lines = load();
    QString value;
    if (findKey(lines, findSection(lines, section), key, &value) < 0)
        return defaultValue;
    // A value written in double quotes keeps its spaces; the quotes are not part of it.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    const QString s = readString(section, key).trimmed();
    bool ok = false;
    int v = 0;
    // Hex may be written as "0x1F" or "$1F", both reading as 31.
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || s.startsWith(QLatin1Char('$')))
        v = s.mid(s.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    else
        v = s.toInt(&ok);
    // A missing key reads as the empty string, which fails toInt and so gives the default.
    return ok ? v : defaultValue;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    bool ok = false;
    const double v = readString(section, key).trimmed().toDouble(&ok);
    return ok ? v : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    const QString s = readString(section, key).trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int v = s.toInt(&ok);
    // Any non-zero integer reads as true; text such as "yes" gives the default.
    return ok ? v != 0 : defaultValue;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    const QStringList lines = load();
    return findKey(lines, findSection(lines, section), key) >= 0;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(load(), section).first >= 0;
}

QStringList IniFile::readSection(const QString &section) const
{
    const QStringList lines = load();
    const auto range = findSection(lines, section);
    QStringList keys;
    if (range.first < 0)
        return keys;
    for (int i = range.first; i < range.second; ++i) {
        QString k;
        // Keys come in file order, and a key written twice is listed twice.
        if (splitKey(lines[i], &k, nullptr))
            keys.append(k);
    }
    return keys;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QStringList lines = load();
    QString v = value;
    // Line breaks become spaces so the value cannot spill onto a line that would be read as
    // another key or a header.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = key + QLatin1Char('=') + v;
    auto range = findSection(lines, section);
    if (range.first < 0) {
        // A blank line is put before a new section unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(line);
        return save(lines);
    }
    const int at = findKey(lines, range, key);
    if (at >= 0) {
        // The line keeps its place; the key is rewritten with the caller's spelling of it.
        lines[at] = line;
    } else {
        // After the section's last non-blank line.
        int insertAt = range.second;
        while (insertAt > range.first && lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, line);
    }
    return save(lines);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    // Up to 15 significant digits are written.
    return writeString(section, key, QString::number(value, 'g', 15));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    QStringList lines = load();
    const int at = findKey(lines, findSection(lines, section), key);
    // A key that is not there counts as deleted, and the file is not rewritten.
    if (at < 0)
        return true;
    lines.removeAt(at);
    return save(lines);
}

bool IniFile::eraseSection(const QString &section)
{
    QStringList lines = load();
    const auto range = findSection(lines, section);
    if (range.first < 0)
        return true;
    // range.first - 1 is the header, so the header and every line up to the next header go,
    // trailing blank lines included.
    lines.erase(lines.begin() + range.first - 1, lines.begin() + range.second);
    return save(lines);
}
