/*
 * Splits an SQL script into statements with a character-by-character state machine, and reads the
 * leading words of a single statement to tell what it does. split tracks whether it is inside a
 * string, a quoted name or a comment, and counts BEGIN and CASE against END so that a ";" inside a
 * module body does not end the statement. Up to its first four words decide, through startsModule,
 * whether a statement is such a module. isDataStatement and creationOf look only at the first
 * words of one statement, which words() collects and identifier() turns into names: quoted names
 * keep their case and others are upper-cased.
 */
#include "SqlScript.h"

#include "AppError.h"

namespace SqlScript {

namespace {

bool isWordChar(QChar c)
{
    // "$" counts as a word character, so system names such as RDB$ADMIN stay one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The leading words that make a statement a PSQL module whose body holds ";".
bool startsModule(const QStringList &w)
{
    // A position past the end gives an empty string, so a short word list compares unequal instead
    // of reading out of range.
    auto at = [&w](int i) { return i < w.size() ? w.at(i) : QString(); };
    static const QStringList kinds = {QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                      QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    // Example: ["CREATE","OR","ALTER","PROCEDURE"] reaches kinds.contains(at(3)) and gives true,
    // while ["CREATE","TABLE"] gives false.
    if (at(0) == QLatin1String("EXECUTE") && at(1) == QLatin1String("BLOCK"))
        return true;
    if (at(0) == QLatin1String("CREATE") && at(1) == QLatin1String("OR") && at(2) == QLatin1String("ALTER"))
        return kinds.contains(at(3));
    if (at(0) == QLatin1String("CREATE") || at(0) == QLatin1String("RECREATE") || at(0) == QLatin1String("ALTER"))
        return kinds.contains(at(1));
    return false;
}

// A double quote is kept inside the word, so a quoted name reaches identifier() with its quotes.
// Scanning stops as soon as max words are collected.
QStringList words(const QString &statement, int max)
{
    QStringList out;
    QString word;
    for (QChar c : statement) {
        if (isWordChar(c) || c == QLatin1Char('"')) {
            word += c;
            continue;
        }
        if (!word.isEmpty()) {
            out.append(word);
            word.clear();
            if (out.size() >= max)
                return out;
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

QString identifier(const QString &word)
{
    // The size check keeps a lone quote from being read as a quoted name. Example: "Abc" gives
    // Abc, and abc gives ABC.
    if (word.startsWith(QLatin1Char('"')) && word.endsWith(QLatin1Char('"')) && word.size() > 1)
        return word.mid(1, word.size() - 2);
    return word.toUpper();
}

} // namespace

QStringList split(const QString &script)
{
    enum class State { Normal, Quote, Ident, LineComment, BlockComment };
    State state = State::Normal;
    QStringList statements;
    QString current;
    QString word;
    QStringList lead; // the first words of the current statement, upper case
    // Open BEGIN or CASE words minus END words seen in the current statement.
    int depth = 0;
    bool module = false;
    // Set at the first BEGIN, so a ";" in a module's declarations, before its body, does not end
    // the statement.
    bool bodySeen = false;

    auto endWord = [&]() {
        if (word.isEmpty())
            return;
        const QString w = word.toUpper();
        word.clear();
        // Only the first four words feed startsModule, and it is re-evaluated each time the list
        // grows.
        if (lead.size() < 4) {
            lead.append(w);
            module = startsModule(lead);
        }
        if (w == QLatin1String("BEGIN") || w == QLatin1String("CASE")) {
            ++depth;
            if (w == QLatin1String("BEGIN"))
                bodySeen = true;
        } else if (w == QLatin1String("END") && depth > 0) {
            --depth;
        }
    };
    auto finish = [&]() {
        // Empty statements, as from ";;", are dropped.
        const QString s = current.trimmed();
        if (!s.isEmpty())
            statements.append(s);
        current.clear();
        lead.clear();
        depth = 0;
        module = false;
        bodySeen = false;
    };

    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        switch (state) {
        case State::LineComment:
            // Only the newline is kept, so line breaks survive while the comment text is dropped.
            if (c == QLatin1Char('\n')) {
                state = State::Normal;
                current += c;
            }
            continue;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                state = State::Normal;
                // A space stands in for the comment, so the words on either side do not join into
                // one.
                current += QLatin1Char(' ');
                ++i;
            }
            continue;
        case State::Quote:
            current += c;
            if (c == QLatin1Char('\'')) {
                // A doubled quote is an escaped quote, and the string goes on.
                if (next == QLatin1Char('\'')) {
                    current += next;
                    ++i;
                } else {
                    state = State::Normal;
                }
            }
            continue;
        case State::Ident:
            current += c;
            if (c == QLatin1Char('"'))
                state = State::Normal;
            continue;
        case State::Normal:
            break;
        }

        if (isWordChar(c)) {
            word += c;
            current += c;
            continue;
        }
        // The word is closed before the character is handled, so an END just before a ";" has
        // already lowered depth.
        endWord();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            state = State::LineComment;
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            state = State::BlockComment;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            state = State::Quote;
            current += c;
        } else if (c == QLatin1Char('"')) {
            state = State::Ident;
            current += c;
        } else if (c == QLatin1Char(';') && depth == 0 && (!module || bodySeen)) {
            finish();
        } else {
            current += c;
        }
    }
    // Closes the final word, so a trailing END still counts before the checks below.
    endWord();
    if (state == State::Quote || state == State::Ident)
        throw AppError(QStringLiteral("Unterminated quote in SQL script"));
    if (state == State::BlockComment)
        throw AppError(QStringLiteral("Unterminated comment in SQL script"));
    if (depth != 0 || (module && !bodySeen))
        throw AppError(QStringLiteral("Unterminated block in SQL script: %1").arg(current.trimmed().left(80)));
    // Text after the last ";" is an error, not silently dropped.
    if (!current.trimmed().isEmpty())
        throw AppError(QStringLiteral("SQL script ends without \";\": %1").arg(current.trimmed().left(80)));
    return statements;
}

bool isDataStatement(const QString &statement)
{
    const QStringList w = words(statement, 1);
    if (w.isEmpty())
        return false;
    const QString first = w.first().toUpper();
    return first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE")
           || first == QLatin1String("MERGE");
}

std::optional<Creation> creationOf(const QString &statement)
{
    // Eight words reach the name in forms such as "CREATE OR ALTER UNIQUE DESC INDEX name".
    // Keywords are compared in upper case, while names come from raw so that quoted names keep
    // their case.
    const QStringList raw = words(statement, 8);
    QStringList w;
    for (const QString &x : raw)
        w.append(x.toUpper());
    auto at = [&w](int i) { return i < w.size() ? w.at(i) : QString(); };
    auto name = [&raw](int i) { return i < raw.size() ? identifier(raw.at(i)) : QString(); };
    using K = Creation::Kind;

    // Example: "ALTER TABLE Orders ADD Note VARCHAR(10)" gives Column, ORDERS, NOTE.
    if (at(0) == QLatin1String("ALTER") && at(1) == QLatin1String("TABLE") && at(3) == QLatin1String("ADD")) {
        if (at(4) == QLatin1String("CONSTRAINT"))
            return Creation{K::Constraint, name(2), name(5)};
        if (at(4) == QLatin1String("PRIMARY") || at(4) == QLatin1String("UNIQUE") || at(4) == QLatin1String("FOREIGN")
            || at(4) == QLatin1String("CHECK"))
            return std::nullopt; // unnamed constraints cannot be told apart; scripts name theirs
        return Creation{K::Column, name(2), name(4)};
    }

    // i ends up at the word naming the kind of object, after CREATE, RECREATE or CREATE OR ALTER.
    int i = 0;
    bool replaceable = false;
    if (at(0) == QLatin1String("RECREATE")) {
        replaceable = true;
        i = 1;
    } else if (at(0) == QLatin1String("CREATE")) {
        i = 1;
        if (at(1) == QLatin1String("OR") && at(2) == QLatin1String("ALTER")) {
            replaceable = true;
            i = 3;
        }
    } else {
        return std::nullopt;
    }
    // Index modifiers come before the word INDEX.
    int j = i;
    // Example: "CREATE UNIQUE DESCENDING INDEX IX_A" moves j to INDEX at 3, and the name is taken
    // from 4.
    while (at(j) == QLatin1String("UNIQUE") || at(j) == QLatin1String("ASC") || at(j) == QLatin1String("ASCENDING")
           || at(j) == QLatin1String("DESC") || at(j) == QLatin1String("DESCENDING"))
        ++j;
    if (at(j) == QLatin1String("INDEX"))
        return Creation{K::Index, name(j + 1), QString(), replaceable};

    const QString kind = at(i);
    const QString obj = name(i + 1);
    if (kind == QLatin1String("TABLE"))
        return Creation{K::Table, obj, QString(), replaceable};
    if (kind == QLatin1String("SEQUENCE") || kind == QLatin1String("GENERATOR"))
        return Creation{K::Sequence, obj, QString(), replaceable};
    if (kind == QLatin1String("EXCEPTION"))
        return Creation{K::Exception, obj, QString(), replaceable};
    if (kind == QLatin1String("ROLE"))
        return Creation{K::Role, obj, QString(), replaceable};
    if (kind == QLatin1String("PROCEDURE"))
        return Creation{K::Procedure, obj, QString(), replaceable};
    if (kind == QLatin1String("TRIGGER"))
        return Creation{K::Trigger, obj, QString(), replaceable};
    if (kind == QLatin1String("VIEW"))
        return Creation{K::View, obj, QString(), replaceable};
    return std::nullopt;
}

} // namespace SqlScript
