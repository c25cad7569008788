#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Bytes as upper-case hexadecimal text, two characters a byte, high half first.
// An absent buffer gives empty text.
QByteArray aBinaryToHexText(const void *buffer, qsizetype length);
QByteArray aBinaryToHexText(QByteArrayView bytes);

// Fills `length` bytes of `buffer` from pairs of hexadecimal characters. Throws AppError
// "Invalid text in aHexTextToBinary" when the text holds fewer than 2 x length characters.
// "a" to "f" read as "A" to "F"; any other character that is not a hexadecimal digit reads as 0.
void aHexTextToBinary(QByteArrayView text, void *buffer, qsizetype length);
QByteArray aHexTextToBinary(QByteArrayView text, qsizetype length);
