#pragma once

#include <QString>
#include <QStringList>

// A Windows-style INI file read and written as plain text, so files stay readable and
// editable by hand ("[Logon Defaults]", "Save=True"). Section and key names compare without
// regard to case. Every call reads the file afresh and every write saves at once, so two
// objects on the same file never disagree.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &fileName() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    // A value that is missing or not a number gives the default.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    double readFloat(const QString &section, const QString &key, double defaultValue) const;
    // "1"/"0" as written by writeBool; "True"/"False" are read as well.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QStringList readSection(const QString &section) const; // the keys

    // Writes return false when the file cannot be saved.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeFloat(const QString &section, const QString &key, double value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

private:
    QStringList load() const;
    bool save(const QStringList &lines);

    QString m_path;
};
