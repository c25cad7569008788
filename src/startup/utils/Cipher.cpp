/*
 * Enciphers a value by exclusive-or with a repeating key, hex-encodes the result and puts the
 * prefix in front. Deciphering strips the prefix, decodes the hex and applies the same key again,
 * because exclusive-or with the same byte undoes itself. The text overloads pass UTF-8 bytes
 * through the byte versions.
 */
#include "Cipher.h"

#include "HexText.h"

static const QByteArray prefix = QByteArray(JumblePrefix_v01);

static void applyKey(QByteArray &bytes, const QByteArray &key)
{
    // Byte i is paired with key byte i modulo the key length, so a 3-byte key repeats at bytes 3,
    // 6, 9 and so on. Both callers turn away an empty key first, because key.size() is the divisor
    // here.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
}

QByteArray Vexa_Encrypt(const QByteArray &value, const QByteArray &key)
{
    if (key.isEmpty() || value.startsWith(prefix))
        return value;
    QByteArray bytes = value;
    applyKey(bytes, key);
    return prefix + aBinaryToHexText(bytes);
}

QByteArray Vexa_Decrypt(const QByteArray &value, const QByteArray &key)
{
    if (key.isEmpty() || !value.startsWith(prefix))
        return value;
    const QByteArrayView hex = QByteArrayView(value).sliced(prefix.size());
    // Each pair of hex characters gives one byte, so 6 characters after the prefix give 3 bytes.
    QByteArray bytes = aHexTextToBinary(hex, hex.size() / 2); // a trailing odd character is ignored
    applyKey(bytes, key);
    return bytes;
}

QString Vexa_Encrypt(const QString &value, const QString &key)
{
    return QString::fromUtf8(Vexa_Encrypt(value.toUtf8(), key.toUtf8()));
}

QString Vexa_Decrypt(const QString &value, const QString &key)
{
    return QString::fromUtf8(Vexa_Decrypt(value.toUtf8(), key.toUtf8()));
}
