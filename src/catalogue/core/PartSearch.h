#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// What a part search asks for, in the order doPartSearchfm takes it. The four picker texts
// are only tested for being non-empty; the keys they stand for come from the pickers' lists.
struct TPartSearchCriteria {
    QString aCatalogue;
    QString aDescription;
    QString aDescription_OR;
    QString aManWide;
    QString aManSub;
    QString aCom;
    QString aComSub;
    bool aCatLIKE = true; // the code starts with aCatalogue (else contains it)
    bool aORDER = true;   // by manufacturer group and code (else by carton cost)
    bool aFavorite = false;
    bool aHidePOA = false;
    bool aAgreedOnly = false;
};

// The current rows of the manufacturer group, sub-range, commodity group and sub-group lists.
struct TPartSearchKeys {
    QVariant manCode;    // MAN.CODE
    QVariant manSubCode; // MANSUB.SUBCODE
    QVariant comCode;    // ComP.CODE
    QVariant comSubCode; // COMS.CODEDETAIL
};

struct TSqlStatement {
    QString sql;
    QVariantMap params; // names without the colon
};

// The longest description text the comma splitter can describe.
inline constexpr int kMaxDescriptionSearch = 253;

// The part search statement. The text is built from fixed pieces only; every typed value is a
// bound parameter. `databaseRange` is Setting.DATABASE_RANGE, or nothing when it could not be
// read. Throws AppError when a description text is longer than the splitter can take.
TSqlStatement BuildPartSearch(const TPartSearchCriteria &criteria, const TPartSearchKeys &keys,
                              const std::optional<QString> &databaseRange);

// The non-empty comma-separated pieces of a description text (quoted commas do not split;
// pieces are not trimmed and keep their quotes).
QStringList DescriptionPieces(const QString &text);

// A LIKE pattern that matches `text` anywhere, with '\' escaping the wildcards typed in it.
QString ContainsPattern(const QString &text);
