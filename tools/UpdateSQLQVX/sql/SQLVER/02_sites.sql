-- Sites where work is done, shared with the other modules of the database.

CREATE TABLE SITE (
    ID                      INTEGER NOT NULL,
    NAME                    VARCHAR(50) NOT NULL,
    ADD1                    VARCHAR(50),
    ADD2                    VARCHAR(25),
    TOWN                    VARCHAR(25),
    COUNTY                  VARCHAR(25),
    POSTCODE                VARCHAR(25),
    PHONE                   VARCHAR(25),
    PHONE_2                 VARCHAR(25),
    MOBILE                  VARCHAR(25),
    FAX                     VARCHAR(25),
    EMAIL                   VARCHAR(50),
    CONTACT                 VARCHAR(25),
    TITLE                   VARCHAR(4),
    FIRST_NAME              VARCHAR(25),
    LAST_NAME               VARCHAR(25),
    CONTRACT_TYPE           SMALLINT,
    AREA_ID                 INTEGER,
    VISIT                   INTEGER,
    INVOICE_FREQUENCY       INTEGER,
    CUSTOMER_ID             INTEGER,
    NEXT_INVOICE_DATE       DATE,
    PURCHASE_ORDER_REQUIRED CHAR(1),
    PURCHASE_ORDER          VARCHAR(25),
    CONTRACT_REF            VARCHAR(25),
    CONSTRAINT PK_SITE PRIMARY KEY (ID),
    CONSTRAINT UQ_SITE_NAME UNIQUE (NAME)
);
CREATE SEQUENCE GEN_SITE_ID;
CREATE OR ALTER TRIGGER SITE_BI FOR SITE ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
    IF (NEW.ID IS NULL OR NEW.ID <= 0) THEN NEW.ID = NEXT VALUE FOR GEN_SITE_ID;
END;
