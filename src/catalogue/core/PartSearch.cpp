#include "PartSearch.h"

#include "AppError.h"
#include "FieldPositions.h"

#include <QStringList>

namespace
{

// Long enough for any typed text with its wildcards escaped; a parameter typed as the column
// it is compared with would refuse a text longer than the column.
const QString kPatternParam = QStringLiteral("CAST(:%1 AS VARCHAR(4000))");

QString param(const QString &name)
{
    return kPatternParam.arg(name);
}

// One description condition: the database upper-cases both sides, so letters outside a to z
// match regardless of case as well.
QString descriptionCondition(const QString &name)
{
    return QStringLiteral("UPPER(DESCRIPTION) LIKE UPPER(%1) ESCAPE '\\'").arg(param(name));
}

QString rangeFilter(const std::optional<QString> &range)
{
    // Compared exactly: "f" or "A " are "any other value".
    if (range && *range == QLatin1String("F"))
        return QStringLiteral("(UPDATE_RANGE = 'F' OR MAINTAINED = 0)");
    if (range && *range == QLatin1String("L"))
        return QStringLiteral("(UPDATE_RANGE IN ('F', 'L') OR MAINTAINED = 0)");
    if (range && *range == QLatin1String("A"))
        return QStringLiteral("(UPDATE_RANGE IN ('F', 'L', 'A') OR UPDATE_RANGE IS NULL OR MAINTAINED = 0)");
    return QStringLiteral("(UPDATE_RANGE IS NULL OR MAINTAINED = 0)");
}

} // namespace

QStringList DescriptionPieces(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (text.size() > kMaxDescriptionSearch)
        throw AppError(QStringLiteral("The description search is limited to %1 characters").arg(kMaxDescriptionSearch));
    const TFieldPositions8 positions = GetFieldPosAndCountInTextLine(text, QStringLiteral(","));
    QStringList pieces;
    const int count = positions.isEmpty() ? 0 : positions[0];
    for (int k = 1; k <= count; ++k) {
        const QString piece = GetFieldStr(text, positions, k);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

QString ContainsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('%');
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return escaped;
}

TSqlStatement BuildPartSearch(const TPartSearchCriteria &c, const TPartSearchKeys &keys,
                              const std::optional<QString> &databaseRange)
{
    TSqlStatement st;
    QStringList where;
    // 1-4: the pickers.
    if (!c.aManWide.isEmpty()) {
        where << QStringLiteral("MANUFACTURER = :MAN");
        st.params.insert(QStringLiteral("MAN"), keys.manCode);
    }
    if (!c.aManSub.isEmpty()) {
        where << QStringLiteral("RANGE = :SUBRANGE");
        st.params.insert(QStringLiteral("SUBRANGE"), keys.manSubCode);
    }
    if (!c.aCom.isEmpty() && c.aComSub.isEmpty()) {
        where << QStringLiteral("COMMODITY STARTING WITH %1").arg(param(QStringLiteral("COM")));
        st.params.insert(QStringLiteral("COM"), keys.comCode);
    }
    if (!c.aComSub.isEmpty()) {
        where << QStringLiteral("COMMODITY = :COMSUB");
        st.params.insert(QStringLiteral("COMSUB"), keys.comSubCode);
    }
    // 5: the code, as typed, in the database's own comparison.
    if (!c.aCatalogue.isEmpty()) {
        if (c.aCatLIKE) {
            where << QStringLiteral("CATALOGUE STARTING WITH %1").arg(param(QStringLiteral("CAT")));
            st.params.insert(QStringLiteral("CAT"), c.aCatalogue);
        } else {
            where << QStringLiteral("CATALOGUE LIKE %1 ESCAPE '\\'").arg(param(QStringLiteral("CAT")));
            st.params.insert(QStringLiteral("CAT"), ContainsPattern(c.aCatalogue));
        }
    }
    // 6: every piece must match.
    const QStringList all = DescriptionPieces(c.aDescription);
    for (int i = 0; i < all.size(); ++i) {
        const QString name = QStringLiteral("D%1").arg(i + 1);
        where << descriptionCondition(name);
        st.params.insert(name, ContainsPattern(all[i]));
    }
    // 7: any piece of the OR text.
    const QStringList any = DescriptionPieces(c.aDescription_OR);
    if (!any.isEmpty()) {
        QStringList group;
        for (int i = 0; i < any.size(); ++i) {
            const QString name = QStringLiteral("O%1").arg(i + 1);
            group << descriptionCondition(name);
            st.params.insert(name, ContainsPattern(any[i]));
        }
        where << QLatin1Char('(') + group.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    // 8-10: the flags.
    if (c.aFavorite)
        where << QStringLiteral("FAVORITE = 1");
    if (c.aHidePOA)
        where << QStringLiteral("NET2 > 0");
    if (c.aAgreedOnly)
        where << QStringLiteral("AGREED_PRICE > 0");
    // 11: the edition of the price file this installation may see.
    where << rangeFilter(databaseRange);

    const bool anyText = !c.aCatalogue.isEmpty() || !c.aDescription.isEmpty() || !c.aDescription_OR.isEmpty() ||
                         !c.aManWide.isEmpty() || !c.aManSub.isEmpty() || !c.aCom.isEmpty() || !c.aComSub.isEmpty();
    st.sql = QStringLiteral("SELECT * FROM PART");
    if (anyText) {
        st.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    } else {
        // No text criterion: every part, flags and edition filter included.
        st.params.clear();
    }
    st.sql += c.aORDER ? QStringLiteral(" ORDER BY MANUFACTURER, CATALOGUE") : QStringLiteral(" ORDER BY CARTONCOST");
    return st;
}
