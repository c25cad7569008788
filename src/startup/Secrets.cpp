/*
 * Reads each secret from its environment variable first and from the Secrets section of the file
 * under the machine data folder second. Only cipherKey writes back, creating the key and the file
 * when neither source has one.
 */
#include "Secrets.h"

#include "IniFile.h"
#include "Initialise.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace Secrets {

QString fileName()
{
    return machineDataFolder() + QStringLiteral("/Tavrino/Data/Secrets.ini");
}

// An environment variable that is set but empty counts as unset, so the file is read instead.
static QString read(const char *envName, const char *key)
{
    const QString env = qEnvironmentVariable(envName);
    if (!env.isEmpty())
        return env;
    return IniFile(fileName()).readString(QStringLiteral("Secrets"), QString::fromLatin1(key));
}

QString sysdbaPassword()
{
    return read("QVX_SYSDBA_PASSWORD", "SysdbaPassword");
}

QString vexadbaPassword()
{
    return read("QVX_VEXADBA_PASSWORD", "VexadbaPassword");
}

QString nonamePassword()
{
    return read("QVX_NONAME_PASSWORD", "NonamePassword");
}

QString updateBucketName()
{
    return read("QVX_UPDATE_BUCKET", "UpdateBucketName");
}

QString updatePublicKey()
{
    return read("QVX_UPDATE_PUBLIC_KEY", "UpdatePublicKey");
}

QString updatePrivateKey()
{
    return read("QVX_UPDATE_PRIVATE_KEY", "UpdatePrivateKey");
}

QString cipherKey()
{
    QString key = read("QVX_CIPHER_KEY", "CipherKey");
    if (!key.isEmpty())
        return key;
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // Four characters, each drawn from the 57 of alphabet; sizeof counts the terminating null,
    // hence the minus one, so index 56 ('9') is the last that can be drawn.
    for (int i = 0; i < 4; ++i)
        key += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    // The file is made private before anything is written to it; saving keeps its permissions.
    QDir().mkpath(QFileInfo(fileName()).absolutePath());
    // An empty file is created first because setPermissions needs the file to exist.
    if (!QFile::exists(fileName())) {
        QFile f(fileName());
        if (f.open(QIODevice::WriteOnly))
            f.close();
    }
    QFile::setPermissions(fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    IniFile(fileName()).writeString(QStringLiteral("Secrets"), QStringLiteral("CipherKey"), key);
    return key;
}

} // namespace Secrets
