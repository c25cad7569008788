-- Several seats on one plan.
--
-- The number that ties the segments of a path or area together comes from one sequence for
-- the whole database, taken inside the measuring's own transaction, so two seats measuring on
-- the same plan never share one (a per-plan counter each seat loaded and wrote back did).
-- PLANS.NEXTMULTILINEID stays as it was stored; the program no longer moves it on.
CREATE SEQUENCE PLANOBJ_NO_GEN;

-- The sequence starts above every number already stored, so old objects keep theirs and no
-- new object joins one of them. Run again, it moves nothing.
EXECUTE BLOCK AS
    DECLARE TOP BIGINT;
    DECLARE NOW BIGINT;
BEGIN
    SELECT MAXVALUE(COALESCE((SELECT MAX(MULTILINEID) FROM PLANITEM), 0),
                    COALESCE((SELECT MAX(OBJID) FROM PLANITEMGROUP), 0),
                    COALESCE((SELECT MAX(OBJID) FROM PLANASS), 0),
                    COALESCE((SELECT MAX(NEXTMULTILINEID) FROM PLANS), 0))
        FROM RDB$DATABASE INTO :TOP;
    NOW = GEN_ID(PLANOBJ_NO_GEN, 0);
    IF (TOP > NOW) THEN
        NOW = GEN_ID(PLANOBJ_NO_GEN, TOP - NOW);
END;

-- A seat showing a section hears of every object another seat stores, changes or deletes in
-- it: the event "QVX_SECTION_<section ID>" is posted when the writing transaction commits
-- (once per transaction, however many rows it wrote). A seat opening a section numbers its
-- items again for its own display order; that alone tells the others nothing.
CREATE OR ALTER TRIGGER PLANITEM_SECTION_EVENT FOR PLANITEM ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10 AS
BEGIN
    IF (UPDATING) THEN
        IF (NEW.ITEMNO IS DISTINCT FROM OLD.ITEMNO) THEN
            EXIT;
    IF (DELETING) THEN
        POST_EVENT 'QVX_SECTION_' || COALESCE(OLD.SECTIONID, 0);
    ELSE
        POST_EVENT 'QVX_SECTION_' || COALESCE(NEW.SECTIONID, 0);
END;

CREATE OR ALTER TRIGGER PLANITEMGROUP_SECTION_EVENT FOR PLANITEMGROUP ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 10 AS
BEGIN
    IF (DELETING) THEN
        POST_EVENT 'QVX_SECTION_' || COALESCE(OLD.SECTIONID, 0);
    ELSE
        POST_EVENT 'QVX_SECTION_' || COALESCE(NEW.SECTIONID, 0);
END;
