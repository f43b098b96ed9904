-- Store database: the goods catalogue (groups and items).

SET TERM ^ ;

-- Child groups of a group (0 is the top of the tree).
CREATE OR ALTER PROCEDURE PGOODSGROOP_GETGROUP (CURRID INTEGER, SHOWDELETED INTEGER)
RETURNS (
    VID INTEGER,
    VGROUPNAME VARCHAR(100) COLLATE PXW_CYRL,
    VHAVECHILD SMALLINT,
    VSTATE SMALLINT)
AS
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCALLER;
    FOR SELECT G.FID, G.FGROUPNAME, G.FSTATE
        FROM TGOODSGROUP G
        WHERE ((:CURRID = 0 AND G.FPARENTID IS NULL) OR G.FPARENTID = :CURRID)
          AND (G.FSTATE = 0 OR :SHOWDELETED = 1)
        INTO :VID, :VGROUPNAME, :VSTATE
    DO
    BEGIN
        VHAVECHILD = 0;
        IF (EXISTS (SELECT 1 FROM TGOODSGROUP C
                    WHERE C.FPARENTID = :VID AND (C.FSTATE = 0 OR :SHOWDELETED = 1))) THEN
            VHAVECHILD = 1;
        SUSPEND;
    END
END^

-- Takes a group for the rest of the transaction; one another user's
-- transaction holds is refused with a reason.
CREATE OR ALTER PROCEDURE PSYS_LOCKGROUP (VIN_ID INTEGER)
AS
DECLARE VARIABLE VNAME VARCHAR(100);
BEGIN
    UPDATE TGOODSGROUP SET FSTATE = FSTATE WHERE FID = :VIN_ID;
    WHEN GDSCODE LOCK_CONFLICT, GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
    BEGIN
        SELECT FGROUPNAME FROM TGOODSGROUP WHERE FID = :VIN_ID INTO :VNAME;
        EXCEPTION E_REFUSE '[[Каталог «' || COALESCE(VNAME, CAST(VIN_ID AS VARCHAR(20))) || '» сейчас изменяет другой пользователь. Повторите позже]]';
    END
END^

-- Creates (0), renames (1), deletes or restores (2, switching the state) or moves (3) a group.
CREATE OR ALTER PROCEDURE PGOODSGROOP_EDITGROUP (
    VIN_ACT INTEGER,
    VIN_ID INTEGER,
    VIN_IDPARENT INTEGER,
    VIN_GROUPNAME VARCHAR(100))
RETURNS (VID INTEGER)
AS
DECLARE VARIABLE VNAME VARCHAR(100);
DECLARE VARIABLE VPARENT INTEGER;
DECLARE VARIABLE VWALK INTEGER;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCALLER;
    VID = NULL;
    VNAME = TRIM(COALESCE(VIN_GROUPNAME, ''));
    VPARENT = IIF(VIN_IDPARENT > 0, VIN_IDPARENT, NULL);
    IF (VIN_ACT IN (0, 3) AND VPARENT IS NOT NULL
        AND NOT EXISTS (SELECT 1 FROM TGOODSGROUP WHERE FID = :VPARENT)) THEN
        EXCEPTION E_REFUSE '[[Каталог с кодом ' || VPARENT || ' не найден]]';
    IF (VIN_ACT IN (1, 2, 3) AND NOT EXISTS (SELECT 1 FROM TGOODSGROUP WHERE FID = :VIN_ID)) THEN
        EXCEPTION E_REFUSE '[[Каталог с кодом ' || COALESCE(CAST(VIN_ID AS VARCHAR(20)), 'NULL') || ' не найден]]';
    IF (VIN_ACT IN (0, 1) AND VNAME = '') THEN
        EXCEPTION E_REFUSE '[[Не указано наименование каталога]]';

    IF (VIN_ACT = 0) THEN
        INSERT INTO TGOODSGROUP (FPARENTID, FGROUPNAME, FSTATE) VALUES (:VPARENT, :VNAME, 0)
            RETURNING FID INTO :VID;
    ELSE IF (VIN_ACT = 1) THEN
    BEGIN
        UPDATE TGOODSGROUP SET FGROUPNAME = :VNAME WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE IF (VIN_ACT = 2) THEN
    BEGIN
        UPDATE TGOODSGROUP SET FSTATE = 1 - FSTATE WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE IF (VIN_ACT = 3) THEN
    BEGIN
        -- the new parent must not be the group itself or one of its descendants.
        -- The group and every group on the new parent's way up are taken first:
        -- a concurrent move that would close a loop with this one moves one of
        -- them or walks through this group, so one of the two waits.
        EXECUTE PROCEDURE PSYS_LOCKGROUP (:VIN_ID);
        VWALK = VPARENT;
        WHILE (VWALK IS NOT NULL) DO
        BEGIN
            IF (VWALK = VIN_ID) THEN
                EXCEPTION E_REFUSE '[[Каталог нельзя переместить в самого себя или во вложенный в него каталог]]';
            EXECUTE PROCEDURE PSYS_LOCKGROUP (:VWALK);
            SELECT FPARENTID FROM TGOODSGROUP WHERE FID = :VWALK INTO :VWALK;
        END
        UPDATE TGOODSGROUP SET FPARENTID = :VPARENT WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE
        EXCEPTION E_REFUSE '[[Неизвестное действие с каталогом: ' || COALESCE(CAST(VIN_ACT AS VARCHAR(20)), 'NULL') || ']]';
END^

-- Ids of the items a goods list shows: a group's items (VIN_CURRID >= 0) or the
-- items found by one of the modes -1 automatic (barcode, article or name),
-- -2 barcode, -3 item code, -4 name, -5 article. Every mode is at most one pass
-- over the items; the other modes use indexes.
CREATE OR ALTER PROCEDURE PSYS_GOODSFIND (
    VIN_SHOWDEL INTEGER,
    VIN_CURRID INTEGER,
    VIN_FINDTEXT VARCHAR(150))
RETURNS (VID INTEGER)
AS
DECLARE VARIABLE VTEXT VARCHAR(150);
DECLARE VARIABLE VCODE INTEGER;
BEGIN
    VTEXT = TRIM(COALESCE(VIN_FINDTEXT, ''));
    IF (VIN_CURRID = 0) THEN
    BEGIN
        FOR SELECT FID FROM TGOODS WHERE FGROUPID IS NULL AND (FSTATE = 0 OR :VIN_SHOWDEL = 1) INTO :VID DO
            SUSPEND;
        EXIT;
    END
    IF (VIN_CURRID > 0) THEN
    BEGIN
        FOR SELECT FID FROM TGOODS WHERE FGROUPID = :VIN_CURRID AND (FSTATE = 0 OR :VIN_SHOWDEL = 1) INTO :VID DO
            SUSPEND;
        EXIT;
    END
    IF (VTEXT = '') THEN
        EXIT;
    IF (VIN_CURRID = -1) THEN
        FOR SELECT FID FROM TGOODS
            WHERE (FGOODSNAME CONTAINING :VTEXT OR FBARCODE = :VTEXT OR UPPER(FARTICLE) = UPPER(:VTEXT))
              AND (FSTATE = 0 OR :VIN_SHOWDEL = 1)
            INTO :VID
        DO
            SUSPEND;
    ELSE IF (VIN_CURRID = -2) THEN
        FOR SELECT FID FROM TGOODS WHERE FBARCODE = :VTEXT AND (FSTATE = 0 OR :VIN_SHOWDEL = 1) INTO :VID DO
            SUSPEND;
    ELSE IF (VIN_CURRID = -3) THEN
    BEGIN
        VCODE = NULL;
        BEGIN
            VCODE = CAST(VTEXT AS INTEGER);
            WHEN ANY DO
                VCODE = NULL;
        END
        IF (VCODE IS NOT NULL) THEN
            FOR SELECT FID FROM TGOODS WHERE FID = :VCODE AND (FSTATE = 0 OR :VIN_SHOWDEL = 1) INTO :VID DO
                SUSPEND;
    END
    ELSE IF (VIN_CURRID = -4) THEN
        FOR SELECT FID FROM TGOODS WHERE FGOODSNAME CONTAINING :VTEXT AND (FSTATE = 0 OR :VIN_SHOWDEL = 1)
            INTO :VID
        DO
            SUSPEND;
    ELSE IF (VIN_CURRID = -5) THEN
        FOR SELECT FID FROM TGOODS
            WHERE UPPER(FARTICLE) STARTING WITH UPPER(:VTEXT) AND (FSTATE = 0 OR :VIN_SHOWDEL = 1)
            INTO :VID
        DO
            SUSPEND;
END^

-- Stock and price of one item as lists show them: goods and packs, the quantity
-- in their lots and the retail price of the lot sold first (or the last known
-- one); services, the price of their newest lot; templates, the value of their goods.
CREATE OR ALTER PROCEDURE PSYS_GOODSSTOCK (VIN_GOODSID INTEGER, VIN_TYPE SMALLINT, VIN_PACKID BIGINT)
RETURNS (VSTOCK NUMERIC(15, 3), VPRICE NUMERIC(18, 4), VHASLOT SMALLINT)
AS
BEGIN
    VSTOCK = 0;
    VPRICE = NULL;
    VHASLOT = 0;
    IF (VIN_TYPE = 3) THEN
    BEGIN
        SELECT SUM(FSUMM) FROM TDOCUMCONTENT WHERE FDOCID = :VIN_PACKID INTO :VPRICE;
        VSTOCK = NULL;
        EXIT;
    END
    IF (VIN_TYPE = 2) THEN
    BEGIN
        SELECT FIRST 1 FRETAIL, 1 FROM TSTORE WHERE FGOODSID = :VIN_GOODSID ORDER BY FID DESC
            INTO :VPRICE, :VHASLOT;
        VSTOCK = NULL;
        EXIT;
    END
    SELECT SUM(FAMOUNT) FROM TSTORE WHERE FGOODSID = :VIN_GOODSID AND FAMOUNT > 0 INTO :VSTOCK;
    VSTOCK = COALESCE(VSTOCK, 0);
    IF (VSTOCK > 0) THEN
        SELECT FIRST 1 FRETAIL FROM TSTORE WHERE FGOODSID = :VIN_GOODSID AND FAMOUNT > 0 ORDER BY FID + 0
            INTO :VPRICE;
    ELSE
        SELECT FIRST 1 FRETAIL FROM TSTORE WHERE FGOODSID = :VIN_GOODSID ORDER BY FID DESC INTO :VPRICE;
    IF (VPRICE IS NOT NULL) THEN
        VHASLOT = 1;
END^

-- The items of a group, or the items found (see PSYS_GOODSFIND), in name order.
-- With VIN_AVAILABLE 1 only what an outgoing document can take: goods and packs
-- in stock, services with a price, templates. Stock and price as
-- PSYS_GOODSSTOCK gives them, shown as PSYS_FMTAMOUNT and PSYS_FMTMONEY show them.
-- A group of hundreds of thousands must show its first screen at once: its
-- items are read in name order from the (group, name) index and each row's
-- stock worked out only as it goes out, so the caller needs no ORDER BY (which
-- would make the server work out and sort every row first). Found items are
-- few enough to sort, but only their own fields are sorted.
CREATE OR ALTER PROCEDURE PGOODS_GETGOODS (
    VIN_SHOWDEL INTEGER,
    VIN_CURRID INTEGER,
    VIN_AVAILABLE INTEGER,
    VIN_FINDTEXT VARCHAR(150))
RETURNS (
    VID INTEGER,
    VTYPE SMALLINT,
    VSTATE SMALLINT,
    VGOODSNAME VARCHAR(150) COLLATE PXW_CYRL,
    VBARCODE VARCHAR(30),
    VCOMMENT VARCHAR(80),
    VUNIT VARCHAR(10),
    VWARRANTY VARCHAR(20),
    VAMOUNT VARCHAR(24),
    VPRICE VARCHAR(24),
    VPRINT SMALLINT,
    VARTICLE VARCHAR(30),
    VPACKID BIGINT)
AS
DECLARE VARIABLE VUNITID INTEGER;
DECLARE VARIABLE VWARRANTYID INTEGER;
DECLARE VARIABLE VUNITOF INTEGER;
DECLARE VARIABLE VWARRANTYOF INTEGER;
DECLARE VARIABLE VSTOCK NUMERIC(18, 4);
DECLARE VARIABLE VFIRST BIGINT;
DECLARE VARIABLE VLAST BIGINT;
DECLARE VARIABLE VRETAIL NUMERIC(18, 4);
DECLARE C_GROUP CURSOR FOR (
    SELECT G.FID, G.FTYPE, G.FSTATE, G.FGOODSNAME, G.FBARCODE, G.FCOMMENT, G.FUNITID, G.FWARRANTYID,
           G.FPRINT, G.FARTICLE, G.FPACKID
    FROM TGOODS G
    WHERE G.FGROUPID IS NOT DISTINCT FROM NULLIF(:VIN_CURRID, 0) AND (G.FSTATE = 0 OR :VIN_SHOWDEL = 1)
    ORDER BY G.FGROUPID, G.FGOODSNAME);
DECLARE C_FOUND CURSOR FOR (
    SELECT G.FID, G.FTYPE, G.FSTATE, G.FGOODSNAME, G.FBARCODE, G.FCOMMENT, G.FUNITID, G.FWARRANTYID,
           G.FPRINT, G.FARTICLE, G.FPACKID
    FROM PSYS_GOODSFIND (:VIN_SHOWDEL, :VIN_CURRID, :VIN_FINDTEXT) F
    JOIN TGOODS G ON G.FID = F.VID
    ORDER BY G.FGOODSNAME);
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCALLER;
    VUNIT = NULL;
    VWARRANTY = NULL;
    IF (VIN_CURRID >= 0) THEN
        OPEN C_GROUP;
    ELSE
        OPEN C_FOUND;
    WHILE (1 = 1) DO
    BEGIN
        IF (VIN_CURRID >= 0) THEN
            FETCH C_GROUP INTO :VID, :VTYPE, :VSTATE, :VGOODSNAME, :VBARCODE, :VCOMMENT, :VUNITID, :VWARRANTYID,
                               :VPRINT, :VARTICLE, :VPACKID;
        ELSE
            FETCH C_FOUND INTO :VID, :VTYPE, :VSTATE, :VGOODSNAME, :VBARCODE, :VCOMMENT, :VUNITID, :VWARRANTYID,
                               :VPRINT, :VARTICLE, :VPACKID;
        IF (ROW_COUNT = 0) THEN
            LEAVE;
        -- VFIRST: the oldest lot holding stock (sold first); VLAST: the newest lot
        -- (the last known price). Lots never hold less than 0, so their sum is the stock.
        SELECT SUM(FAMOUNT), MIN(IIF(FAMOUNT > 0, FID, NULL)), MAX(FID) FROM TSTORE WHERE FGOODSID = :VID
            INTO :VSTOCK, :VFIRST, :VLAST;
        IF (VIN_AVAILABLE = 0
            OR (VTYPE IN (0, 1) AND VFIRST IS NOT NULL)
            OR (VTYPE = 2 AND VLAST IS NOT NULL)
            OR VTYPE = 3) THEN
        BEGIN
            VRETAIL = NULL;
            IF (VTYPE = 3) THEN
                SELECT SUM(FSUMM) FROM TDOCUMCONTENT WHERE FDOCID = :VPACKID INTO :VRETAIL;
            ELSE
                SELECT FRETAIL FROM TSTORE WHERE FID = IIF(:VTYPE = 2, :VLAST, COALESCE(:VFIRST, :VLAST))
                    INTO :VRETAIL;
            -- most rows share a unit and a term: looked up only when they change
            IF (VUNITID IS DISTINCT FROM VUNITOF) THEN
            BEGIN
                VUNIT = NULL;
                SELECT FUNITNAME FROM TUNITS WHERE FID = :VUNITID INTO :VUNIT;
                VUNITOF = VUNITID;
            END
            IF (VWARRANTYID IS DISTINCT FROM VWARRANTYOF) THEN
            BEGIN
                VWARRANTY = NULL;
                SELECT FWARRANTYNAME FROM TWARRANTY WHERE FID = :VWARRANTYID INTO :VWARRANTY;
                VWARRANTYOF = VWARRANTYID;
            END
            IF (VTYPE = 2 AND VLAST IS NOT NULL) THEN
                VAMOUNT = 'есть';
            ELSE IF (VTYPE IN (2, 3)) THEN
                VAMOUNT = '';
            ELSE
                VAMOUNT = REPLACE(TRIM(TRAILING '.' FROM TRIM(TRAILING '0' FROM
                                  CAST(COALESCE(VSTOCK, 0) AS VARCHAR(24)))), '.', ',');
            VPRICE = COALESCE(REPLACE(CAST(CAST(ROUND(VRETAIL, 2) AS NUMERIC(18, 2)) AS VARCHAR(24)), '.', ','), '');
            SUSPEND;
        END
    END
    IF (VIN_CURRID >= 0) THEN
        CLOSE C_GROUP;
    ELSE
        CLOSE C_FOUND;
END^

-- The card values of one item; unit and warranty term ids are 0 when not set.
CREATE OR ALTER PROCEDURE PGOODS_GETGOODSPARAM (VIN_CURRID INTEGER)
RETURNS (
    VGOODSNAME VARCHAR(150),
    VBARCODE VARCHAR(30),
    VUNIT INTEGER,
    VWARRANTY INTEGER,
    VPRINT INTEGER,
    VARTICLE VARCHAR(30),
    VCOMMENT VARCHAR(80))
AS
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCALLER;
    IF (NOT EXISTS (SELECT 1 FROM TGOODS WHERE FID = :VIN_CURRID)) THEN
        EXCEPTION E_REFUSE '[[Позиция с кодом ' || COALESCE(CAST(VIN_CURRID AS VARCHAR(20)), 'NULL') || ' не найдена]]';
    SELECT FGOODSNAME, FBARCODE, COALESCE(FUNITID, 0), COALESCE(FWARRANTYID, 0), FPRINT, FARTICLE, FCOMMENT
        FROM TGOODS WHERE FID = :VIN_CURRID
        INTO :VGOODSNAME, :VBARCODE, :VUNIT, :VWARRANTY, :VPRINT, :VARTICLE, :VCOMMENT;
END^

-- Creates (0), edits (1), hides or restores (2) or moves (3) a catalogue item.
-- Packs and templates are made only by their documents; a pack leaves the
-- catalogue only by being dissolved (PPACK_DELPACK).
CREATE OR ALTER PROCEDURE PGOODS_EDITGOODS (
    VIN_ACT SMALLINT,
    VIN_ID INTEGER,
    VIN_IDPARENT INTEGER,
    VIN_TYPE INTEGER,
    VIN_STATE INTEGER,
    VIN_GOODSNAME VARCHAR(150),
    VIN_UNIT INTEGER,
    VIN_BARCODE VARCHAR(30),
    VIN_WARRANTY INTEGER,
    VIN_PRINT INTEGER,
    VIN_ARTICLE VARCHAR(30),
    VIN_COMMENT VARCHAR(80))
RETURNS (VID INTEGER)
AS
DECLARE VARIABLE VNAME VARCHAR(150);
DECLARE VARIABLE VGROUP INTEGER;
DECLARE VARIABLE VUNIT INTEGER;
DECLARE VARIABLE VWARRANTY INTEGER;
DECLARE VARIABLE VTYPE SMALLINT;
DECLARE VARIABLE VSTATE SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCALLER;
    VID = NULL;
    VNAME = TRIM(COALESCE(VIN_GOODSNAME, ''));
    VGROUP = IIF(VIN_IDPARENT > 0, VIN_IDPARENT, NULL);
    VUNIT = IIF(VIN_UNIT > 0, VIN_UNIT, NULL);
    VWARRANTY = IIF(VIN_WARRANTY > 0, VIN_WARRANTY, NULL);

    IF (VIN_ACT IN (0, 1)) THEN
    BEGIN
        IF (VNAME = '') THEN
            EXCEPTION E_REFUSE '[[Не указано наименование позиции]]';
        IF (VUNIT IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TUNITS WHERE FID = :VUNIT)) THEN
            EXCEPTION E_REFUSE '[[Единица измерения с кодом ' || VUNIT || ' не найдена]]';
        IF (VWARRANTY IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TWARRANTY WHERE FID = :VWARRANTY)) THEN
            EXCEPTION E_REFUSE '[[Гарантийный срок с кодом ' || VWARRANTY || ' не найден]]';
    END
    IF (VIN_ACT IN (0, 3) AND VGROUP IS NOT NULL
        AND NOT EXISTS (SELECT 1 FROM TGOODSGROUP WHERE FID = :VGROUP)) THEN
        EXCEPTION E_REFUSE '[[Каталог с кодом ' || VGROUP || ' не найден]]';
    IF (VIN_ACT IN (1, 2, 3)) THEN
    BEGIN
        VTYPE = NULL;
        SELECT FTYPE, FSTATE FROM TGOODS WHERE FID = :VIN_ID INTO :VTYPE, :VSTATE;
        IF (VTYPE IS NULL) THEN
            EXCEPTION E_REFUSE '[[Позиция с кодом ' || COALESCE(CAST(VIN_ID AS VARCHAR(20)), 'NULL') || ' не найдена]]';
    END

    IF (VIN_ACT = 0) THEN
    BEGIN
        IF (VIN_TYPE IS NULL OR VIN_TYPE NOT IN (0, 2)) THEN
            EXCEPTION E_REFUSE '[[Комплекты и шаблоны создаются только документами]]';
        INSERT INTO TGOODS (FGROUPID, FTYPE, FSTATE, FGOODSNAME, FBARCODE, FARTICLE, FCOMMENT, FUNITID,
                            FWARRANTYID, FPRINT)
            VALUES (:VGROUP, :VIN_TYPE, 0, :VNAME, NULLIF(TRIM(:VIN_BARCODE), ''), NULLIF(TRIM(:VIN_ARTICLE), ''),
                    :VIN_COMMENT, :VUNIT, :VWARRANTY, IIF(:VIN_PRINT = 0, 0, 1))
            RETURNING FID INTO :VID;
    END
    ELSE IF (VIN_ACT = 1) THEN
    BEGIN
        UPDATE TGOODS SET
            FGOODSNAME = :VNAME,
            FBARCODE = NULLIF(TRIM(:VIN_BARCODE), ''),
            FARTICLE = NULLIF(TRIM(:VIN_ARTICLE), ''),
            FCOMMENT = :VIN_COMMENT,
            FUNITID = :VUNIT,
            FWARRANTYID = :VWARRANTY,
            FPRINT = IIF(:VIN_PRINT = 0, 0, 1)
        WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE IF (VIN_ACT = 2) THEN
    BEGIN
        IF (VIN_STATE IS NULL OR VIN_STATE NOT IN (0, 1)) THEN
            EXCEPTION E_REFUSE '[[Недопустимое состояние позиции]]';
        IF (VTYPE = 1 AND VIN_STATE = 1 AND VSTATE = 0) THEN
            EXCEPTION E_REFUSE '[[Комплект удаляется только расформированием]]';
        IF (VTYPE = 1 AND VIN_STATE = 0 AND VSTATE = 1) THEN
            EXCEPTION E_REFUSE '[[Расформированный комплект восстановлению не подлежит]]';
        UPDATE TGOODS SET FSTATE = :VIN_STATE WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE IF (VIN_ACT = 3) THEN
    BEGIN
        UPDATE TGOODS SET FGROUPID = :VGROUP WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE
        EXCEPTION E_REFUSE '[[Неизвестное действие с позицией: ' || COALESCE(CAST(VIN_ACT AS VARCHAR(20)), 'NULL') || ']]';
END^

SET TERM ; ^

COMMIT;
