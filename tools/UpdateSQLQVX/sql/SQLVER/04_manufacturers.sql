-- Manufacturer groups ("Range") and their sub-ranges. Codes up to 9000 belong to the
-- maintained price file; 9000 is "Specials", the group of parts without a manufacturer.

CREATE TABLE MAN (
    CODE            INTEGER NOT NULL,
    DESCRIPTION     VARCHAR(50) NOT NULL,
    SHORTDESC       VARCHAR(15) NOT NULL,
    SUPDEFAULTID    INTEGER,
    SUP1ID          INTEGER,
    SUP2ID          INTEGER,
    SUP3ID          INTEGER,
    SUP4ID          INTEGER,
    SUP5ID          INTEGER,
    SUP6ID          INTEGER,
    SUP7ID          INTEGER,
    SUP8ID          INTEGER,
    SUP9ID          INTEGER,
    SUP10ID         INTEGER,
    PDISC           DECIMAL(18,4),
    DISC1           DECIMAL(18,4),
    DISC2           DECIMAL(18,4),
    DISC3           DECIMAL(18,4),
    DISC4           DECIMAL(18,4),
    DISC5           DECIMAL(18,4),
    DISC6           DECIMAL(18,4),
    DISC7           DECIMAL(18,4),
    DISC8           DECIMAL(18,4),
    DISC9           DECIMAL(18,4),
    DISC10          DECIMAL(18,4),
    ADD1            VARCHAR(50),
    ADD2            VARCHAR(35),
    TOWN            VARCHAR(25),
    COUNTY          VARCHAR(25),
    POSTCODE        VARCHAR(25),
    COUNTRY         VARCHAR(25),
    PHONE           VARCHAR(25),
    FAX             VARCHAR(25),
    EMAIL           VARCHAR(50),
    CONTACT         VARCHAR(25),
    FAVORITE        SMALLINT DEFAULT 0,
    WEB             VARCHAR(250),
    SELECTED        CHAR(1) DEFAULT 'N',
    USEDISCOUNTBAND CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_MAN PRIMARY KEY (CODE)
);

CREATE TABLE MANSUB (
    CODE         INTEGER NOT NULL,
    SUBCODE      INTEGER NOT NULL,
    DESCRIPTION  VARCHAR(50) NOT NULL,
    SHORTDESC    VARCHAR(15) NOT NULL,
    SUPDEFAULTID INTEGER,
    SUP1ID       INTEGER,
    SUP2ID       INTEGER,
    SUP3ID       INTEGER,
    SUP4ID       INTEGER,
    SUP5ID       INTEGER,
    SUP6ID       INTEGER,
    SUP7ID       INTEGER,
    SUP8ID       INTEGER,
    SUP9ID       INTEGER,
    SUP10ID      INTEGER,
    PDISC        DECIMAL(18,4),
    DISC1        DECIMAL(18,4),
    DISC2        DECIMAL(18,4),
    DISC3        DECIMAL(18,4),
    DISC4        DECIMAL(18,4),
    DISC5        DECIMAL(18,4),
    DISC6        DECIMAL(18,4),
    DISC7        DECIMAL(18,4),
    DISC8        DECIMAL(18,4),
    DISC9        DECIMAL(18,4),
    DISC10       DECIMAL(18,4),
    FAVORITE     SMALLINT DEFAULT 0,
    CONSTRAINT PK_MANSUB PRIMARY KEY (CODE, SUBCODE)
);

INSERT INTO MAN (CODE, DESCRIPTION, SHORTDESC, SUPDEFAULTID, SUP1ID, SUP2ID, SUP3ID, SUP4ID, SUP5ID, SUP6ID,
                 SUP7ID, SUP8ID, SUP9ID, SUP10ID, PDISC, DISC1, DISC2, DISC3, DISC4, DISC5, DISC6, DISC7, DISC8,
                 DISC9, DISC10, FAVORITE, SELECTED, USEDISCOUNTBAND)
VALUES (9000, 'Specials', 'Specials', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N', 'N');

-- Sub-range 0 carries the group's default discount.
INSERT INTO MANSUB (CODE, SUBCODE, DESCRIPTION, SHORTDESC, SUPDEFAULTID, SUP1ID, SUP2ID, SUP3ID, SUP4ID, SUP5ID,
                    SUP6ID, SUP7ID, SUP8ID, SUP9ID, SUP10ID, PDISC, DISC1, DISC2, DISC3, DISC4, DISC5, DISC6,
                    DISC7, DISC8, DISC9, DISC10, FAVORITE)
VALUES (9000, 0, 'Miscellaneous', 'Specials', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
