#pragma once

#include <QString>
#include <QStringView>

// Characters a data name (a project code) may not hold: NUL, ! " & ' and the comma.
inline constexpr QStringView ForbiddenDataNameFieldChars(u"\0!\"&',", 6);

// The text without forbidden characters; each one removed is reported in its own information
// box: the character followed by " Character not allowed".
QString SanitiseDataNameFieldMsg(const QString &text);
