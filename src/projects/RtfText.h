#pragma once

#include <QString>

// The estimating module keeps an estimate's note as rich text (RTF) or plain text. This gives
// the words of a rich-text note as plain text: paragraphs as line breaks, tabs, escaped and
// Unicode characters, without the font, colour and style tables. Text that is not rich text
// comes back unchanged.
namespace RtfText
{

bool IsRtf(const QString &text);
QString ToPlainText(const QString &text);

} // namespace RtfText
