#pragma once

#include <QString>
#include <QTemporaryDir>

// A home of its own for one test program: HOME and the XDG folders point into a temporary
// folder, so settings, data and the database never touch the user's files.
class TestEnv
{
public:
    explicit TestEnv(bool withDocuments = true);
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    QString path(const QString &relative) const;
    // The folders the program sees as well-known locations.
    QString documents() const;   // shared documents
    QString dataHome() const;    // machine-wide application data
    QString configHome() const;  // the user's own application data

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[5];
};
