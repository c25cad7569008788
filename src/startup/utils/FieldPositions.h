#pragma once

#include <QList>
#include <QString>

// Splitting a delimited line with quoted fields into a field position array:
//   element 0      number of fields N
//   element k      1-based position of the first character of field k (element 1 is always 1)
//   element N + 1  end sentinel: the line length plus 2 (the line length alone for
//                  GetFieldPositionsInTextLine, whose callers read the last field to the end)
// The 16-bit array describes lines of up to 65533 characters and 16382 fields, the 8-bit one
// lines of up to 253 characters and 255 fields. A line the array cannot describe gives an
// empty array (rather than positions that wrapped round), and every field of it reads empty.
using TFieldPositions16 = QList<quint16>;
using TFieldPositions8 = QList<quint8>;

inline constexpr int kFieldPositions16Elements = 16384;
inline constexpr int kFieldPositions8Elements = 32768;
inline constexpr int kMaxLine16 = 65533;
inline constexpr int kMaxLine8 = 253;
inline constexpr int kMaxFields8 = 255;

// A delimiter of other than one character never matches. Outside a quoted section a double
// quote opens one, and delimiters inside it do not end the field.

// Simple rule: a quote closes the section when it ends the line, or when a comma follows it and
// no more than 10000 characters come after it.
TFieldPositions16 GetFieldsPosInStr(const QString &line, const QString &delimiter);

// Text rule: a quote closes the section unless what follows it marks it as part of the text
// (an inch sign): a space, ", ", "\" ", "\", " or "\",\" ". With more than 10000 characters
// after it a quote never closes.
TFieldPositions8 GetFieldPosAndCountInTextLine(const QString &line, const QString &delimiter);
TFieldPositions8 GetFieldPositionsInTextLine(const QString &line, const QString &delimiter);

// Field k (from 1): its characters up to, not including, the delimiter that ends it; quotes
// are kept. Empty for a field number outside the array.
QString GetFieldStr(const QString &line, const TFieldPositions8 &positions, int field);
QString GetFieldStr(const QString &line, const TFieldPositions16 &positions, int field);
// The same, trimmed of spaces (and control characters) at both ends, with every double quote
// removed.
QString GetFieldStrTrim(const QString &line, const TFieldPositions16 &positions, int field);
QString GetFieldStrTrim(const QString &line, const TFieldPositions8 &positions, int field);
