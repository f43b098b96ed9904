-- Store database: the document journal, payments and the cash desk register.

SET TERM ^ ;

-- Sum (retail value, purchase value in a supply) and amount received (payments
-- not removed; null when there are none) of a document.
CREATE OR ALTER PROCEDURE PSYS_DOCSUMS (VIN_DOCID BIGINT)
RETURNS (VSUMM NUMERIC(18, 4), VRECEIVED NUMERIC(18, 4))
AS
BEGIN
    SELECT SUM(FSUMM) FROM TDOCUMCONTENT WHERE FDOCID = :VIN_DOCID INTO :VSUMM;
    SELECT SUM(FSUMM) FROM TPAYMENTS WHERE FDOCID = :VIN_DOCID AND FREMOVED = 0 INTO :VRECEIVED;
END^

-- Brings the sums a document keeps (TDOCUMTITLES.FSUMM, FRECEIVED) up to date
-- with its positions and payments; the triggers of both call it.
CREATE OR ALTER PROCEDURE PSYS_KEEPDOCSUMS (VIN_DOCID BIGINT)
AS
DECLARE VARIABLE VSUMM NUMERIC(18, 4);
DECLARE VARIABLE VRECEIVED NUMERIC(18, 4);
BEGIN
    EXECUTE PROCEDURE PSYS_DOCSUMS (:VIN_DOCID) RETURNING_VALUES :VSUMM, :VRECEIVED;
    UPDATE TDOCUMTITLES SET FSUMM = :VSUMM, FRECEIVED = :VRECEIVED
        WHERE FID = :VIN_DOCID AND (FSUMM IS DISTINCT FROM :VSUMM OR FRECEIVED IS DISTINCT FROM :VRECEIVED);
END^

-- The journal: documents dated within the period (both days included), without
-- deleted ones unless VIN_SHOWDEL is 1, filtered by VIN_METHOD/VIN_VALUE:
-- 1 supplier, 2 buyer (counterparty id), 3 document type, 4 payment state
-- (0 all, 1 paid, 2 not paid, as the journal shows it for sales and returns),
-- 5 user (0 all). A user without the chkViewOtherUser right sees only their own.
CREATE OR ALTER PROCEDURE PDOCUMTITLES_GETTITLES (
    VIN_SHOWDEL INTEGER,
    VIN_STARTDATE DATE,
    VIN_ENDDATE DATE,
    VIN_METHOD INTEGER,
    VIN_VALUE INTEGER,
    VIN_USERID INTEGER)
RETURNS (
    VID BIGINT,
    VTYPE SMALLINT,
    VSTATE SMALLINT,
    VDATE DATE,
    VTIME TIME,
    VPERSONID INTEGER,
    VPERSON VARCHAR(80),
    VUSER VARCHAR(15),
    VSUMM NUMERIC(18, 4),
    VRECEIVED NUMERIC(18, 4),
    VCOMMENT VARCHAR(80),
    VSETTLEMENT SMALLINT)
AS
DECLARE VARIABLE VALLOWED SMALLINT;
DECLARE VARIABLE VMETHOD INTEGER;
DECLARE VARIABLE VPAYSTATE SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_VIEWOTHERS (:VIN_USERID) RETURNING_VALUES :VALLOWED;
    VMETHOD = COALESCE(VIN_METHOD, 0);
    VPAYSTATE = IIF(VMETHOD = 4 AND VIN_VALUE IN (1, 2), VIN_VALUE, 0);
    -- a year of a busy shop passes through here: the rows go out in date and
    -- time order as the date index is walked, so the first one leaves at once
    -- instead of after a sort of the whole period; the joins are left joins on
    -- keys (every document has its user) so the walk stays the outer loop.
    -- Documents of the same moment come in the index's own order, the same at
    -- every read.
    FOR SELECT D.FID, D.FTYPE, D.FSTATE, CAST(D.FDATE AS DATE), CAST(D.FDATE AS TIME), D.FPERSONID, P.FSHORTNAME,
               U.FLOGIN, D.FSUMM, D.FRECEIVED, D.FCOMMENT, D.FSETTLEMENT
        FROM TDOCUMTITLES D
        LEFT JOIN TUSERS U ON U.FID = D.FUSERID
        LEFT JOIN TPERSON P ON P.FID = D.FPERSONID
        WHERE D.FDATE >= :VIN_STARTDATE AND D.FDATE < DATEADD(1 DAY TO :VIN_ENDDATE)
          AND (D.FSTATE <> 1 OR :VIN_SHOWDEL = 1)
          AND (:VALLOWED = 1 OR D.FUSERID = :VIN_USERID)
          AND (:VMETHOD NOT IN (1, 2) OR D.FPERSONID = :VIN_VALUE)
          AND (:VMETHOD <> 3 OR D.FTYPE = :VIN_VALUE)
          AND (:VMETHOD <> 5 OR :VIN_VALUE = 0 OR D.FUSERID = :VIN_VALUE)
          -- the journal's payment state of a sale or return with a settlement:
          -- 1 paid when what was paid covers the sum, 2 not paid. A sale's
          -- money comes in, a return's goes out (its payments are negative).
          AND (:VPAYSTATE = 0
               OR (D.FSETTLEMENT IS NOT NULL AND D.FTYPE IN (1, 2) AND (D.FRECEIVED IS NOT NULL OR D.FSUMM IS NOT NULL)
                   AND IIF(IIF(D.FTYPE = 1, 1, -1) * COALESCE(D.FRECEIVED, 0) >= COALESCE(D.FSUMM, 0), 1, 2)
                       = :VPAYSTATE))
        ORDER BY D.FDATE
        INTO :VID, :VTYPE, :VSTATE, :VDATE, :VTIME, :VPERSONID, :VPERSON, :VUSER, :VSUMM, :VRECEIVED, :VCOMMENT,
             :VSETTLEMENT
    DO
        SUSPEND;
END^

-- The sales journal of a cash desk: today's executed sales at that desk, of one
-- user or (VIN_USER 0, with the chkViewOtherUser right) of all.
CREATE OR ALTER PROCEDURE PREPORT_JOURNALSALE (VIN_USER INTEGER, VIN_CASHDESK INTEGER)
RETURNS (
    VDOCID BIGINT,
    VGOODSID INTEGER,
    VGOODSNAME VARCHAR(150),
    VAMOUNT NUMERIC(15, 3),
    VRETAIL NUMERIC(18, 4),
    VSUMM NUMERIC(18, 4),
    VUSER VARCHAR(15),
    VTIME TIME)
AS
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCALLERDESK INTEGER;
DECLARE VARIABLE VALLOWED SMALLINT;
DECLARE VARIABLE VSTAMP TIMESTAMP;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCASHDESK (:VIN_CASHDESK);
    IF (VIN_USER = 0) THEN
    BEGIN
        EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VCALLER, :VISADMIN, :VCALLERDESK;
        IF (VISADMIN = 0) THEN
        BEGIN
            EXECUTE PROCEDURE PSYS_RIGHT (:VCALLER, 'chkViewOtherUser') RETURNING_VALUES :VALLOWED;
            IF (VALLOWED = 0) THEN
                EXCEPTION E_REFUSE '[[Нет права просматривать продажи других пользователей]]';
        END
    END
    ELSE
        EXECUTE PROCEDURE PSYS_CHECKUSER (:VIN_USER) RETURNING_VALUES :VCALLER, :VISADMIN;

    FOR SELECT D.FID, C.FGOODSID, G.FGOODSNAME, C.FAMOUNT, C.FRETAIL, C.FSUMM, U.FLOGIN, D.FEXECDATE
        FROM TDOCUMTITLES D
        JOIN TDOCUMCONTENT C ON C.FDOCID = D.FID
        JOIN TGOODS G ON G.FID = C.FGOODSID
        JOIN TUSERS U ON U.FID = D.FEXECUSERID
        WHERE D.FEXECDATE >= CURRENT_DATE AND D.FEXECDATE < DATEADD(1 DAY TO CURRENT_DATE)
          AND D.FTYPE = 1 AND D.FSTATE = 2 AND D.FCASHDESK = :VIN_CASHDESK
          AND (:VIN_USER = 0 OR D.FEXECUSERID = :VIN_USER)
        ORDER BY D.FEXECDATE, C.FID
        INTO :VDOCID, :VGOODSID, :VGOODSNAME, :VAMOUNT, :VRETAIL, :VSUMM, :VUSER, :VSTAMP
    DO
    BEGIN
        VTIME = CAST(VSTAMP AS TIME);
        SUSPEND;
    END
END^

-- Payments of a document (see PSYS_CHECKDOCACCESS for whose), or (VIN_DOCID 0)
-- the cash movements of the caller's cash desk. A removed payment is listed
-- with no amount and its old amount in brackets before the comment.
CREATE OR ALTER PROCEDURE PPAYMENTS_GETPAYMENTS (VIN_DOCID BIGINT)
RETURNS (
    VID BIGINT,
    VTYPE SMALLINT,
    VDATE DATE,
    VSUMM NUMERIC(18, 4),
    VCOMMENT VARCHAR(90),
    VUSER VARCHAR(15))
AS
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCASHDESK INTEGER;
DECLARE VARIABLE VREMOVED SMALLINT;
DECLARE VARIABLE VTEXT VARCHAR(24);
BEGIN
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VCALLER, :VISADMIN, :VCASHDESK;
    IF (VIN_DOCID > 0) THEN
    BEGIN
        EXECUTE PROCEDURE PSYS_CHECKDOCACCESS (:VIN_DOCID);
        FOR SELECT P.FID, P.FTYPE, P.FDATE, P.FSUMM, P.FCOMMENT, U.FLOGIN, P.FREMOVED
            FROM TPAYMENTS P JOIN TUSERS U ON U.FID = P.FUSERID
            WHERE P.FDOCID = :VIN_DOCID
            ORDER BY P.FID + 0
            INTO :VID, :VTYPE, :VDATE, :VSUMM, :VCOMMENT, :VUSER, :VREMOVED
        DO
        BEGIN
            IF (VREMOVED = 1) THEN
            BEGIN
                EXECUTE PROCEDURE PSYS_FMTAMOUNT (:VSUMM) RETURNING_VALUES :VTEXT;
                VCOMMENT = '[' || VTEXT || '] ' || COALESCE(VCOMMENT, '');
                VSUMM = NULL;
            END
            SUSPEND;
        END
    END
    ELSE
        FOR SELECT P.FID, P.FTYPE, P.FDATE, P.FSUMM, P.FCOMMENT, U.FLOGIN, P.FREMOVED
            FROM TPAYMENTS P JOIN TUSERS U ON U.FID = P.FUSERID
            WHERE P.FDOCID IS NULL AND P.FCASHDESK = :VCASHDESK
            ORDER BY P.FID + 0
            INTO :VID, :VTYPE, :VDATE, :VSUMM, :VCOMMENT, :VUSER, :VREMOVED
        DO
        BEGIN
            IF (VREMOVED = 1) THEN
            BEGIN
                EXECUTE PROCEDURE PSYS_FMTAMOUNT (:VSUMM) RETURNING_VALUES :VTEXT;
                VCOMMENT = '[' || VTEXT || '] ' || COALESCE(VCOMMENT, '');
                VSUMM = NULL;
            END
            SUSPEND;
        END
END^

-- Adds (VIN_ACT 1) or removes (-1) a payment of an executed document, or with
-- VIN_DOCID 0 a cash movement of the user's cash desk (cash only). Payments are
-- booked to the cash desk of the user who enters them: cash needs one. The
-- payment execution made for a sale or return paid at the counter is the
-- administrator's alone to remove: the desk's computed cash rests on it.
CREATE OR ALTER PROCEDURE PPAYMENTS_EDITPAYMENT (
    VIN_ACT INTEGER,
    VIN_ID BIGINT,
    VIN_TYPE INTEGER,
    VIN_DOCID BIGINT,
    VIN_DATE DATE,
    VIN_SUMM NUMERIC(18, 4),
    VIN_COMMENT VARCHAR(60),
    VIN_USER INTEGER)
RETURNS (VID BIGINT)
AS
DECLARE VARIABLE VUSERID INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCASHDESK INTEGER;
DECLARE VARIABLE VSTATE SMALLINT;
DECLARE VARIABLE VDOCID BIGINT;
DECLARE VARIABLE VREMOVED SMALLINT;
DECLARE VARIABLE VPAYDESK INTEGER;
DECLARE VARIABLE VPAYTYPE SMALLINT;
DECLARE VARIABLE VAUTO SMALLINT;
BEGIN
    VID = NULL;
    EXECUTE PROCEDURE PSYS_CHECKUSER (:VIN_USER) RETURNING_VALUES :VUSERID, :VISADMIN;
    VCASHDESK = NULL;
    SELECT C.FID FROM TUSERS U JOIN TCASHDESK C ON C.FID = U.FCASHDESK WHERE U.FID = :VUSERID INTO :VCASHDESK;

    IF (VIN_ACT = 1) THEN
    BEGIN
        IF (VIN_TYPE IS NULL OR VIN_TYPE NOT IN (0, 1, 2)) THEN
            EXCEPTION E_REFUSE '[[Неизвестный тип оплаты: ' || COALESCE(CAST(VIN_TYPE AS VARCHAR(20)), 'NULL') || ']]';
        IF (VIN_SUMM IS NULL OR VIN_SUMM = 0) THEN
            EXCEPTION E_REFUSE '[[Не указана сумма платежа]]';
        IF (VIN_DOCID > 0) THEN
        BEGIN
            EXECUTE PROCEDURE PSYS_CHECKDOCACCESS (:VIN_DOCID);
            VSTATE = NULL;
            SELECT FSTATE FROM TDOCUMTITLES WHERE FID = :VIN_DOCID INTO :VSTATE;
            IF (VSTATE IS NULL) THEN
                EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' не найден]]';
            IF (VSTATE <> 2) THEN
                EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' не оформлен; оплата возможна только после оформления]]';
            IF (VIN_TYPE = 0 AND VCASHDESK IS NULL) THEN
                EXCEPTION E_REFUSE '[[Пользователь не работает за кассой: наличные принять некуда. Выберите другой тип оплаты]]';
            -- the document keeps its amount received: two payments of it take turns
            EXECUTE PROCEDURE PSYS_LOCKDOC (:VIN_DOCID);
        END
        ELSE
        BEGIN
            IF (VCASHDESK IS NULL) THEN
                EXCEPTION E_REFUSE '[[Пользователь не работает за кассой; движение наличных записать некуда]]';
            IF (VIN_TYPE <> 0) THEN
                EXCEPTION E_REFUSE '[[Через кассу вносятся и изымаются только наличные]]';
        END
        IF (VIN_TYPE = 0) THEN
            EXECUTE PROCEDURE PSYS_LOCKCASHDESK (:VCASHDESK);
        INSERT INTO TPAYMENTS (FDOCID, FCASHDESK, FTYPE, FDATE, FSUMM, FCOMMENT, FUSERID)
            VALUES (IIF(:VIN_DOCID > 0, :VIN_DOCID, NULL), :VCASHDESK, :VIN_TYPE, COALESCE(:VIN_DATE, CURRENT_DATE),
                    :VIN_SUMM, TRIM(:VIN_COMMENT), :VUSERID)
            RETURNING FID INTO :VID;
    END
    ELSE IF (VIN_ACT = -1) THEN
    BEGIN
        VREMOVED = NULL;
        SELECT FDOCID, FREMOVED, FCASHDESK, FTYPE, FAUTO FROM TPAYMENTS WHERE FID = :VIN_ID
            INTO :VDOCID, :VREMOVED, :VPAYDESK, :VPAYTYPE, :VAUTO;
        IF (VREMOVED IS NULL OR COALESCE(VDOCID, 0) <> COALESCE(VIN_DOCID, 0)) THEN
            EXCEPTION E_REFUSE '[[Платёж ' || COALESCE(CAST(VIN_ID AS VARCHAR(20)), 'NULL') || ' не найден]]';
        IF (VDOCID IS NOT NULL) THEN
            EXECUTE PROCEDURE PSYS_CHECKDOCACCESS (:VDOCID);
        IF (VREMOVED = 1) THEN
            EXCEPTION E_REFUSE '[[Платёж ' || VIN_ID || ' уже удалён]]';
        IF (VAUTO = 1 AND VISADMIN = 0) THEN
            EXCEPTION E_REFUSE '[[Платёж ' || VIN_ID || ' внесён при оформлении документа №' || VDOCID || '; удалить его может только администратор]]';
        IF (VDOCID IS NULL AND VISADMIN = 0 AND VPAYDESK IS DISTINCT FROM VCASHDESK) THEN
            EXCEPTION E_REFUSE '[[Движение наличных другой кассы удалить нельзя]]';
        IF (VDOCID IS NOT NULL) THEN
            EXECUTE PROCEDURE PSYS_LOCKDOC (:VDOCID);
        IF (VPAYTYPE = 0) THEN
            EXECUTE PROCEDURE PSYS_LOCKCASHDESK (:VPAYDESK);
        UPDATE TPAYMENTS SET FREMOVED = 1, FREMOVEDDATE = CURRENT_TIMESTAMP, FREMOVEDBY = :VUSERID,
                             FREMOVEDSEQ = GEN_ID(GEN_CASHEVENT, 1)
            WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE
        EXCEPTION E_REFUSE '[[Неизвестное действие с платежом: ' || COALESCE(CAST(VIN_ACT AS VARCHAR(20)), 'NULL') || ']]';
END^

-- The cash of a desk: the last actual amount counted there (0 when never counted)
-- plus the cash payments booked to the desk since that count (payments of
-- documents, the automatic payment of cash sales and returns, cash put in or
-- taken out), less the amounts of such payments removed since then.
CREATE OR ALTER PROCEDURE PCASHDESKCONTENT_GET (VIN_CASHDESK INTEGER)
RETURNS (VCALC NUMERIC(18, 4), VACTUAL NUMERIC(18, 4), VCOMMENT VARCHAR(80))
AS
DECLARE VARIABLE VSINCE BIGINT;
DECLARE VARIABLE VIN NUMERIC(18, 4);
DECLARE VARIABLE VOUT NUMERIC(18, 4);
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKCASHDESK (:VIN_CASHDESK);
    VACTUAL = 0;
    VCOMMENT = '';
    VSINCE = 0;
    -- each read goes through the index that starts at the last count, so the
    -- cost follows the events since the count, not the desk's whole history
    -- (the optimizer, left alone, takes the desk's foreign key index instead)
    SELECT FIRST 1 FACTUAL, COALESCE(FCOMMENT, ''), FSEQ FROM TCASHDESKCONTENT
        WHERE FCASHDESK = :VIN_CASHDESK
        PLAN (TCASHDESKCONTENT ORDER IX_TCASHDESKCONTENT_LAST)
        ORDER BY FSEQ DESC
        INTO :VACTUAL, :VCOMMENT, :VSINCE;
    SELECT COALESCE(SUM(FSUMM), 0) FROM TPAYMENTS
        WHERE FCASHDESK = :VIN_CASHDESK AND FSEQ > :VSINCE AND FTYPE = 0
        PLAN (TPAYMENTS INDEX (IX_TPAYMENTS_CASHDESK))
        INTO :VIN;
    SELECT COALESCE(SUM(FSUMM), 0) FROM TPAYMENTS
        WHERE FCASHDESK = :VIN_CASHDESK AND FTYPE = 0 AND FREMOVED = 1 AND FREMOVEDSEQ > :VSINCE
        PLAN (TPAYMENTS INDEX (IX_TPAYMENTS_REMOVEDSEQ))
        INTO :VOUT;
    VCALC = VACTUAL + VIN - VOUT;
    SUSPEND;
END^

-- Records the actual amount counted at a cash desk.
CREATE OR ALTER PROCEDURE PCASHDESKCONTENT_EDIT (
    VIN_CASHDESK INTEGER,
    VIN_ACTUAL NUMERIC(18, 4),
    VIN_COMMENT VARCHAR(80),
    VIN_USER INTEGER)
AS
DECLARE VARIABLE VUSERID INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCALC NUMERIC(18, 4);
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKUSER (:VIN_USER) RETURNING_VALUES :VUSERID, :VISADMIN;
    IF (NOT EXISTS (SELECT 1 FROM TCASHDESK WHERE FID = :VIN_CASHDESK)) THEN
        EXCEPTION E_REFUSE '[[Касса с кодом ' || COALESCE(CAST(VIN_CASHDESK AS VARCHAR(20)), 'NULL') || ' не найдена]]';
    EXECUTE PROCEDURE PSYS_LOCKCASHDESK (:VIN_CASHDESK);
    SELECT VCALC FROM PCASHDESKCONTENT_GET (:VIN_CASHDESK) INTO :VCALC;
    INSERT INTO TCASHDESKCONTENT (FCASHDESK, FDATE, FCALC, FACTUAL, FCOMMENT, FUSERID)
        VALUES (:VIN_CASHDESK, CURRENT_TIMESTAMP, :VCALC, COALESCE(:VIN_ACTUAL, 0), :VIN_COMMENT, :VUSERID);
END^

SET TERM ; ^

COMMIT;
