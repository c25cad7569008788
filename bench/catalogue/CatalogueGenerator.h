/*
 * Creates a new database file with the program's schema and fills it with a generated catalogue in
 * one engine-side block. It also opens and closes the named connection that the benchmarks' data
 * code looks up. generate builds and closes its own connection through SchemaUpdater. connectDb
 * then opens the file under Db::kConnectionName, and disconnectDb releases that name again.
 */
#pragma once

// The benchmarks' catalogue of 200,000 parts, generated once into a database file and reused,
// and the shared connection on it.

#include "AppError.h"
#include "Db.h"
#include "SchemaUpdater.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace CatalogueGenerator
{

// Substituted for %1 in kGenerate, so the block's loop numbers parts I = 0 to kParts - 1 and gives
// them UN values 'B0' to 'B199999'.
inline constexpr int kParts = 200000;

// The catalogue: 60 manufacturer groups of 5 sub-ranges; codes "AB-001234"; descriptions of a
// noun, an adjective, a size and a second noun; most rows maintained, a tenth the user's own.
inline const char *kGenerate = R"(
EXECUTE BLOCK AS
  DECLARE I INTEGER = 0;
  DECLARE G INTEGER;
BEGIN
  G = 1;
  WHILE (G <= 60) DO BEGIN
    INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC) VALUES (:G, 'Maker ' || :G, 'MK' || :G);
    INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) SELECT :G, 1, 'Range 1', 'R1' FROM RDB$DATABASE;
    INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC) SELECT :G, 2, 'Range 2', 'R2' FROM RDB$DATABASE;
    G = G + 1;
  END
  WHILE (I < %1) DO BEGIN
    INSERT INTO PART (UN, MANUFACTURER, RANGE, CATALOGUE, MANDESC, DESCRIPTION, COMMODITY, NET1, NET2, FIT1, FIT2,
                      FIT3, COMTIME, MAINTTIME, FIX, MATTYPE, LABTYPE, ITEM_TYPE, TOM, DATED, PKQTY, PREFSUP, PDISC,
                      DISC1, DISC2, DISC3, DISCOUNTBAND, MAINTAINED, FAVORITE, CARTONCOST, AGREED_PRICE, UPDATE_RANGE)
    VALUES ('B' || :I, 1 + MOD(:I, 60), 1 + MOD(:I / 60, 2),
      SUBSTRING('ABCDEFGHJKLMNPQRSTUVWXYZ' FROM 1 + MOD(:I, 24) FOR 1) ||
      SUBSTRING('ABCDEFGHJKLMNPQRSTUVWXYZ' FROM 1 + MOD(:I / 24, 24) FOR 1) || '-' || LPAD(:I, 6, '0'),
      'MK' || (1 + MOD(:I, 60)),
      DECODE(MOD(:I, 13), 0, 'Cable', 1, 'Tray', 2, 'Brick', 3, 'Socket', 4, 'Switch', 5, 'Conduit', 6, 'Clip',
             7, 'Box', 8, 'Gland', 9, 'Lamp', 10, 'Fuse', 11, 'Plug', 'Wall') || ' ' ||
      DECODE(MOD(:I / 13, 11), 0, 'white', 1, 'galvanised', 2, 'red', 3, 'black', 4, 'steel', 5, 'plastic',
             6, 'heavy', 7, 'light', 8, 'outdoor', 9, 'indoor', 'flexible') || ' ' || (5 * MOD(:I, 97)) || 'mm ' ||
      DECODE(MOD(:I / 143, 7), 0, 'tray', 1, 'clip', 2, 'wall', 3, 'pack', 4, 'cover', 5, 'bracket', 'reel'),
      'E' || MOD(:I, 9), MOD(:I, 997) / 10.0, MOD(:I, 1000) / 10.0 + 0.5, MOD(:I, 50) / 100.0, 0.1, 0.2, 0.05, 0.02,
      '1', 1, 1, 'N', DECODE(MOD(:I, 4), 0, 'Each', 1, 'Metre', 2, 'Pack', 'Reel'), CURRENT_DATE, 1, 1, 5, 2.5, 0, 0,
      'Band ' || MOD(:I, 5), IIF(MOD(:I, 10) = 0, 0, 1), IIF(MOD(:I, 20) = 0, 1, 0), MOD(:I, 5000) / 10.0,
      IIF(MOD(:I, 7) = 0, 3.5, 0), DECODE(MOD(:I, 3), 0, 'F', 1, 'L', 'A'));
    I = I + 1;
  END
END)";

// Returns true only when the schema was created and the whole block was committed; every failure
// prints a line and returns false.
inline bool generate(const QString &path)
{
    // Any file already at path is deleted first, so each call starts over rather than adding rows
    // to an earlier catalogue.
    QFile::remove(path);
    try {
        SchemaUpdater updater({QString(), path, QStringLiteral("SYSDBA"), QString()});
        updater.run();
        QSqlDatabase db = updater.database();
        QSqlQuery q(db);
        db.transaction();
        // Integer division in the block picks the code letters: for I = 25, MOD(25, 24) gives the
        // second letter and 25 / 24 = 1 gives the second letter again, so the code is "BB-000025".
        if (!q.exec(QString::fromLatin1(kGenerate).arg(kParts))) {
            QTextStream(stdout) << "generating failed: " << q.lastError().text() << Qt::endl;
            return false;
        }
        // Committing once after the block means the generated rows all appear together.
        db.commit();
        updater.close();
        return true;
    } catch (const AppError &e) {
        QTextStream(stdout) << "creating failed: " << e.message() << Qt::endl;
        return false;
    }
}

// Registers a QIBASE connection under Db::kConnectionName, which the program's data classes use,
// with the SYSDBA user and the UTF-8 character set; it returns false and prints the engine's
// message when opening fails.
inline bool connectDb(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QLatin1String(Db::kConnectionName));
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open()) {
        QTextStream(stdout) << "connect failed: " << db.lastError().text() << Qt::endl;
        return false;
    }
    return true;
}

inline void disconnectDb()
{
    {
        // Passing false looks the connection up without opening it just to close it.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(Db::kConnectionName), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(Db::kConnectionName));
}

} // namespace CatalogueGenerator
