/*
 * Points HOME and the XDG variables into a temporary folder for the object's lifetime, saves the
 * previous values and restores them in the destructor. path and the named folders all resolve
 * inside that folder.
 */
#include "TestEnv.h"

#include <QDir>

static const char *const kVars[5] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};

TestEnv::TestEnv(bool withDocuments)
{
    // A null saved value means the variable was unset, and the destructor restores that by
    // unsetting it again.
    for (int i = 0; i < 5; ++i)
        m_saved[i] = qgetenv(kVars[i]);
    const QString home = m_dir.path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toLocal8Bit());
    QDir(home).mkpath(QStringLiteral(".config"));
    QDir(home).mkpath(QStringLiteral(".local/share"));
    QDir(home).mkpath(QStringLiteral("run"));
    // Owner-only access is given because XDG_RUNTIME_DIR must be private to its user.
    QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (withDocuments)
        QDir(home).mkpath(QStringLiteral("Documents"));
}

TestEnv::~TestEnv()
{
    for (int i = 0; i < 5; ++i) {
        if (m_saved[i].isNull())
            qunsetenv(kVars[i]);
        else
            qputenv(kVars[i], m_saved[i]);
    }
}

QString TestEnv::path(const QString &relative) const
{
    // The path is relative to the temporary home root.
    return m_dir.filePath(relative);
}

QString TestEnv::documents() const
{
    return path(QStringLiteral("Documents"));
}

QString TestEnv::dataHome() const
{
    return path(QStringLiteral(".local/share"));
}

QString TestEnv::configHome() const
{
    return path(QStringLiteral(".config"));
}
