-- Suppliers. IDs are small numbers handed out as the highest plus one; supplier 1 is the
-- reserved "Unspecified" supplier that references fall back to.

CREATE TABLE SUPPLIER (
    ID         SMALLINT NOT NULL,
    NAME       VARCHAR(50),
    SHORTDESC  VARCHAR(3),
    ADD1       VARCHAR(50),
    ADD2       VARCHAR(25),
    TOWN       VARCHAR(25),
    COUNTY     VARCHAR(25),
    POSTCODE   VARCHAR(25),
    PHONE      VARCHAR(25),
    FAX        VARCHAR(25),
    EMAIL      VARCHAR(50),
    CONTACT    VARCHAR(25),
    ACCOUNT    VARCHAR(15),
    TITLE      VARCHAR(4),
    FIRST_NAME VARCHAR(25),
    LAST_NAME  VARCHAR(25),
    CONSTRAINT PK_SUPPLIER PRIMARY KEY (ID)
);

-- The editor shows CONTACT read-only: the database composes it from the contact's names.
CREATE OR ALTER TRIGGER SUPPLIER_BIU FOR SUPPLIER ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
    IF (INSERTING AND (NEW.ID IS NULL OR NEW.ID <= 0)) THEN
        NEW.ID = (SELECT COALESCE(MAX(ID), 0) + 1 FROM SUPPLIER);
    IF (NEW.TITLE IS NOT NULL OR NEW.FIRST_NAME IS NOT NULL OR NEW.LAST_NAME IS NOT NULL) THEN
        NEW.CONTACT = SUBSTRING(COALESCE(NEW.TITLE, '') || ' ' || COALESCE(NEW.FIRST_NAME, '') || ' '
                                || COALESCE(NEW.LAST_NAME, '') FROM 1 FOR 25);
END;

INSERT INTO SUPPLIER (ID, NAME, SHORTDESC, ADD1) VALUES (1, 'Unspecified', 'NON', 'DO NOT REMOVE THIS RECORD');
