/*
 * Copies the text one character at a time and drops each forbidden character, reporting it at
 * once. A name with two commas therefore raises two boxes.
 */
#include "DataNames.h"

#include "Prompts.h"

QString SanitiseDataNameFieldMsg(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (ForbiddenDataNameFieldChars.contains(c)) {
            prompts().information(QString(c) + QStringLiteral(" Character not allowed"));
            continue;
        }
        result += c;
    }
    return result;
}
