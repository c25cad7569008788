/*
 * Converts bytes to upper-case hexadecimal and back, two characters per byte. The decoder checks
 * that the text is long enough before it writes anything. It then reads pairs from the start, so
 * characters beyond 2 x length are ignored.
 */
#include "HexText.h"

#include "AppError.h"

QByteArray aBinaryToHexText(const void *buffer, qsizetype length)
{
    if (!buffer || length <= 0)
        return QByteArray();
    static const char digits[] = "0123456789ABCDEF";
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    QByteArray text(length * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i) {
        // The high half comes first: byte 0x3C becomes '3' then 'C'.
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return text;
}

QByteArray aBinaryToHexText(QByteArrayView bytes)
{
    return aBinaryToHexText(bytes.data(), bytes.size());
}

static unsigned char nibble(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    return 0;
}

void aHexTextToBinary(QByteArrayView text, void *buffer, qsizetype length)
{
    if (length <= 0)
        return;
    // Length is checked before the buffer, so too short a text throws even when the buffer is
    // null.
    if (text.size() / 2 < length)
        throw AppError(QStringLiteral("Invalid text in aHexTextToBinary"));
    if (!buffer)
        return;
    auto *bytes = static_cast<unsigned char *>(buffer);
    for (qsizetype i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>((nibble(text[2 * i]) << 4) | nibble(text[2 * i + 1]));
}

QByteArray aHexTextToBinary(QByteArrayView text, qsizetype length)
{
    if (length <= 0)
        return QByteArray();
    // Zero-filled and exactly length bytes long, so every byte is then overwritten by the decoder.
    QByteArray bytes(length, '\0');
    aHexTextToBinary(text, bytes.data(), length);
    return bytes;
}
