/*
 * Tests SqlScript's three static functions with QtTest's data-driven rows. split breaks a script
 * into statements. It drops comments and empty statements and keeps semicolons that sit inside
 * literals, quoted names and procedure, trigger or execute block bodies. It throws AppError when a
 * script ends with something still open. creationOf tells what object or member a statement
 * creates, if any. isDataStatement tells statements that change rows from the rest. Each *_data
 * slot fills a table with named rows, and its partner slot fetches the columns with QFETCH and
 * compares them with the call's result.
 */
#include "AppError.h"
#include "SqlScript.h"

#include <QTest>

class TestSqlScript : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs each *_data slot with the slot of the same name without the suffix and runs the
    // latter once per row added with newRow.
    void split_data();
    void split();
    void refusesUnterminated_data();
    void refusesUnterminated();
    void creation_data();
    void creation();
    void dataStatements_data();
    void dataStatements();
};

void TestSqlScript::split_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");

    // Each statement comes back without its closing semicolon and without the whitespace or
    // newline that follows it.
    QTest::newRow("plain statements") << "CREATE TABLE A (X INTEGER);\nCREATE TABLE B (Y INTEGER);\n"
                                      << QStringList{"CREATE TABLE A (X INTEGER)", "CREATE TABLE B (Y INTEGER)"};
    // A line comment runs to the end of its line and a block comment to its closing marker, so the
    // semicolons inside them split nothing and no comment text is left in either statement.
    QTest::newRow("comments dropped, semicolons in them ignored")
        << "-- one; two\nCREATE ROLE R; /* x; y */ CREATE ROLE S;"
        << QStringList{"CREATE ROLE R", "CREATE ROLE S"};
    // A doubled single quote inside a literal stands for one quote and does not end the literal,
    // and a double-quoted name protects its semicolon in the same way.
    QTest::newRow("semicolon and quotes inside literals")
        << "INSERT INTO T VALUES ('a;b', 'it''s; fine');\nINSERT INTO T VALUES (\"Q;\");"
        << QStringList{"INSERT INTO T VALUES ('a;b', 'it''s; fine')", "INSERT INTO T VALUES (\"Q;\")"};
    QTest::newRow("comment markers inside a literal stay")
        << "INSERT INTO T VALUES ('-- not a comment /* nor this */');"
        << QStringList{"INSERT INTO T VALUES ('-- not a comment /* nor this */')"};
    // Semicolons in the declarations and in the body must not end the statement. Nested BEGIN and
    // CASE ... END pairs have to be counted so that only the END matching the outer BEGIN closes
    // it, and the semicolon after that END is the split point.
    QTest::newRow("procedure with declarations and nested blocks")
        << "CREATE OR ALTER PROCEDURE P (A INTEGER)\nRETURNS (B INTEGER)\nAS\n  DECLARE VARIABLE X INTEGER;\n"
           "BEGIN\n  X = 1;\n  IF (A > 0) THEN\n  BEGIN\n    B = CASE WHEN A > 1 THEN 2 ELSE 1 END;\n  END\n"
           "  SUSPEND;\nEND;\nGRANT EXECUTE ON PROCEDURE P TO ROLE R;"
        << QStringList{"CREATE OR ALTER PROCEDURE P (A INTEGER)\nRETURNS (B INTEGER)\nAS\n  DECLARE VARIABLE X INTEGER;\n"
                       "BEGIN\n  X = 1;\n  IF (A > 0) THEN\n  BEGIN\n    B = CASE WHEN A > 1 THEN 2 ELSE 1 END;\n  END\n"
                       "  SUSPEND;\nEND",
                       "GRANT EXECUTE ON PROCEDURE P TO ROLE R"};
    // The END inside the quoted string is skipped, so only the unquoted END closes the trigger
    // body.
    QTest::newRow("trigger body; END in a literal does not close it")
        << "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\nBEGIN\n  NEW.S = 'END;';\nEND;\nCOMMIT;"
        << QStringList{"CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\nBEGIN\n  NEW.S = 'END;';\nEND", "COMMIT"};
    // Keywords are recognised in lower case too, and an execute block is treated like a procedure
    // body.
    QTest::newRow("execute block") << "execute block as declare i int; begin i = 1; end;\nselect 1 from rdb$database;"
                                   << QStringList{"execute block as declare i int; begin i = 1; end",
                                                  "select 1 from rdb$database"};
    // A CASE ... END outside any body must not be taken as a block: the semicolon right after its
    // END still ends the UPDATE.
    QTest::newRow("case expression in a plain statement")
        << "UPDATE T SET A = CASE WHEN B = 1 THEN 2 END; DELETE FROM T;"
        << QStringList{"UPDATE T SET A = CASE WHEN B = 1 THEN 2 END", "DELETE FROM T"};
    // A script of only blanks, empty statements and comments gives an empty list rather than an
    // error. Compare this with the missing-final-semicolon row below, which is refused.
    QTest::newRow("empty statements and blank script") << " ;\n\n;  -- nothing\n" << QStringList{};
}

void TestSqlScript::split()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    // Comparing QStringLists checks both the order and the exact text of every statement.
    QCOMPARE(SqlScript::split(script), statements);
}

void TestSqlScript::refusesUnterminated_data()
{
    QTest::addColumn<QString>("script");
    // Each row leaves something open at the end of the script: a literal, a quoted name, a
    // comment, a body or a last statement.
    QTest::newRow("quote") << "INSERT INTO T VALUES ('abc);";
    QTest::newRow("quoted name") << "SELECT \"ABC FROM T;";
    QTest::newRow("comment") << "CREATE ROLE R; /* never closed";
    // The inner BEGIN is closed but the outer one is not, so the trailing semicolon still lies
    // inside the body.
    QTest::newRow("procedure body") << "CREATE PROCEDURE P AS BEGIN X = 1; IF (1=1) THEN BEGIN Y = 2; END;";
    // A procedure that has AS and declarations but never reaches BEGIN counts as unterminated.
    QTest::newRow("procedure without body") << "CREATE PROCEDURE P AS DECLARE VARIABLE X INTEGER;";
    // Text after the last semicolon is refused rather than taken as a final statement.
    QTest::newRow("missing final semicolon") << "CREATE ROLE R; CREATE ROLE S";
}

void TestSqlScript::refusesUnterminated()
{
    QFETCH(QString, script);
    // The row passes only if split throws AppError, or a type derived from it.
    QVERIFY_THROWS_EXCEPTION(AppError, SqlScript::split(script));
}

void TestSqlScript::creation_data()
{
    using K = SqlScript::Creation::Kind;
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("kind"); // -1: creates nothing
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("replaceable");

    // An unquoted name is upper-cased, so PlanItem becomes PLANITEM. Member stays empty for every
    // kind except column and constraint.
    QTest::newRow("table") << "CREATE TABLE PlanItem(ID INTEGER)" << int(K::Table) << "PLANITEM" << "" << false;
    // RECREATE and CREATE OR ALTER mark the creation as replaceable; a plain CREATE does not, as
    // the plain procedure row shows.
    QTest::newRow("recreate table") << "RECREATE TABLE T (ID INTEGER)" << int(K::Table) << "T" << "" << true;
    QTest::newRow("sequence") << "create sequence PlanItem_NO_GEN" << int(K::Sequence) << "PLANITEM_NO_GEN" << "" << false;
    // GENERATOR is reported with the same kind as SEQUENCE.
    QTest::newRow("generator") << "CREATE GENERATOR G1" << int(K::Sequence) << "G1" << "" << false;
    QTest::newRow("exception") << "CREATE EXCEPTION EX_A 'text'" << int(K::Exception) << "EX_A" << "" << false;
    QTest::newRow("role") << "CREATE ROLE ESTIMATOR" << int(K::Role) << "ESTIMATOR" << "" << false;
    // The UNIQUE and DESCENDING modifiers before INDEX are skipped to reach the index name.
    QTest::newRow("unique descending index") << "CREATE UNIQUE DESCENDING INDEX IX_A ON T (A)" << int(K::Index) << "IX_A" << ""
                                             << false;
    // For a column or a named constraint, object holds the table and member holds the column or
    // constraint name, both upper-cased.
    QTest::newRow("column") << "ALTER TABLE PlanItem ADD IsRemovedArea INTEGER DEFAULT 0" << int(K::Column) << "PLANITEM"
                            << "ISREMOVEDAREA" << false;
    QTest::newRow("named constraint") << "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES U (ID)"
                                      << int(K::Constraint) << "T" << "FK_T" << false;
    QTest::newRow("procedure or alter") << "CREATE OR ALTER PROCEDURE SPCOPYASSEMBLY (OLDID INTEGER) AS BEGIN END"
                                        << int(K::Procedure) << "SPCOPYASSEMBLY" << "" << true;
    QTest::newRow("plain procedure") << "CREATE PROCEDURE P AS BEGIN END" << int(K::Procedure) << "P" << "" << false;
    QTest::newRow("trigger") << "CREATE OR ALTER TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN END" << int(K::Trigger)
                             << "T_BI" << "" << true;
    QTest::newRow("view") << "CREATE VIEW V AS SELECT 1 FROM RDB$DATABASE" << int(K::View) << "V" << "" << false;
    // A double-quoted name loses its quotes but keeps its case.
    QTest::newRow("quoted name keeps its case") << "CREATE TABLE \"Mixed\" (ID INTEGER)" << int(K::Table) << "Mixed" << ""
                                                << false;
    // Grants, drops, inserts and constraints without a name are expected to yield nothing, marked
    // by kind -1.
    QTest::newRow("grant") << "GRANT ALL ON TABLE T TO ROLE R" << -1 << "" << "" << false;
    QTest::newRow("drop column") << "ALTER TABLE T DROP A" << -1 << "" << "" << false;
    QTest::newRow("unnamed constraint") << "ALTER TABLE T ADD UNIQUE (A)" << -1 << "" << "" << false;
    QTest::newRow("insert") << "INSERT INTO T VALUES (1)" << -1 << "" << "" << false;
}

void TestSqlScript::creation()
{
    QFETCH(QString, statement);
    QFETCH(int, kind);
    QFETCH(QString, object);
    QFETCH(QString, member);
    QFETCH(bool, replaceable);
    const auto made = SqlScript::creationOf(statement);
    // A row with a negative kind expects creationOf to return a value that tests false, and
    // nothing else is checked.
    if (kind < 0) {
        QVERIFY(!made);
        return;
    }
    QVERIFY(made);
    QCOMPARE(int(made->kind), kind);
    QCOMPARE(made->object, object);
    QCOMPARE(made->member, member);
    QCOMPARE(made->replaceable, replaceable);
}

void TestSqlScript::dataStatements_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("rows");
    QTest::newRow("insert") << "insert into T values (1)" << true;
    QTest::newRow("update after a comment line") << "UPDATE T SET A = 1" << true;
    QTest::newRow("delete") << "Delete From T" << true;
    QTest::newRow("merge") << "MERGE INTO T USING U ON T.A = U.A WHEN MATCHED THEN DELETE" << true;
    QTest::newRow("create") << "CREATE TABLE T (A INTEGER)" << false;
    // The word UPDATE inside a table name must not make an ALTER count as a data statement.
    QTest::newRow("alter with update in a name") << "ALTER TABLE UPDATES ADD A INTEGER" << false;
    // A GRANT of the UPDATE privilege is not a data statement, although the word follows directly
    // after GRANT.
    QTest::newRow("grant update") << "GRANT UPDATE ON T TO ROLE R" << false;
}

void TestSqlScript::dataStatements()
{
    QFETCH(QString, statement);
    QFETCH(bool, rows);
    QCOMPARE(SqlScript::isDataStatement(statement), rows);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSqlScript)
#include "tst_sqlscript.moc"
