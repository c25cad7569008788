#pragma once

#include "Secrets.h"

#include <QByteArray>
#include <QString>

// The settings cipher for saved passwords and update settings: a repeating-key exclusive-or,
// written as upper-case hexadecimal behind a prefix that marks the value as enciphered.
// Not secrecy against a determined reader, only against a glance at the file; the key is
// the installation's secret, never a literal.
inline constexpr char JumblePrefix_v01[] = ".Yep.01.";

// Byte level. An empty key leaves the value as it is; a value that already carries the prefix
// is not enciphered again, and one without it deciphers to itself.
QByteArray Vexa_Encrypt(const QByteArray &value, const QByteArray &key);
QByteArray Vexa_Decrypt(const QByteArray &value, const QByteArray &key);

// Text level: the text travels as UTF-8 bytes.
QString Vexa_Encrypt(const QString &value, const QString &key = Secrets::cipherKey());
QString Vexa_Decrypt(const QString &value, const QString &key = Secrets::cipherKey());
