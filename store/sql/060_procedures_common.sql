-- Store database: helpers used by the other procedures (not called by the programs).

SET TERM ^ ;

-- Who is calling: the TUSERS row of the connected account (null when it has none),
-- its cash desk, and whether the account is the server's administrator. A
-- blocked account is refused: blocking takes its role away, but a connection
-- opened before keeps the role until it ends.
CREATE OR ALTER PROCEDURE PSYS_CALLER
RETURNS (VUSERID INTEGER, VISADMIN SMALLINT, VCASHDESK INTEGER)
AS
DECLARE VARIABLE VSTATE SMALLINT;
BEGIN
    VISADMIN = 0;
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN
        VISADMIN = 1;
    VUSERID = NULL;
    VCASHDESK = 0;
    VSTATE = 0;
    SELECT FID, FCASHDESK, FSTATE FROM TUSERS WHERE FLOGIN = CURRENT_USER
        INTO :VUSERID, :VCASHDESK, :VSTATE;
    IF (VSTATE <> 0 AND VISADMIN = 0) THEN
        EXCEPTION E_REFUSE '[[Учётная запись ' || CURRENT_USER || ' заблокирована администратором]]';
END^

-- The caller check of the procedures that need nothing else of the caller.
CREATE OR ALTER PROCEDURE PSYS_CHECKCALLER
AS
DECLARE VARIABLE VUSERID INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCASHDESK INTEGER;
BEGIN
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VUSERID, :VISADMIN, :VCASHDESK;
END^

-- A user id sent by a program must be the connected account's own, unless the
-- caller is the administrator. Returns the id to act for.
CREATE OR ALTER PROCEDURE PSYS_CHECKUSER (VIN_USERID INTEGER)
RETURNS (VUSERID INTEGER, VISADMIN SMALLINT)
AS
DECLARE VARIABLE VCASHDESK INTEGER;
BEGIN
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VUSERID, :VISADMIN, :VCASHDESK;
    IF (VISADMIN = 1) THEN
    BEGIN
        VUSERID = VIN_USERID;
        IF (NOT EXISTS (SELECT 1 FROM TUSERS WHERE FID = :VIN_USERID)) THEN
            EXCEPTION E_REFUSE '[[Пользователь с кодом ' || COALESCE(CAST(VIN_USERID AS VARCHAR(20)), 'NULL') || ' не найден]]';
        EXIT;
    END
    IF (VUSERID IS NULL) THEN
        EXCEPTION E_REFUSE '[[Учётная запись ' || CURRENT_USER || ' не зарегистрирована среди пользователей]]';
    IF (VIN_USERID IS DISTINCT FROM VUSERID) THEN
        EXCEPTION E_REFUSE '[[Нельзя выполнять операции от имени другого пользователя]]';
END^

-- Whether a user has a rights key granted ("1", any other non-zero number, or True).
CREATE OR ALTER PROCEDURE PSYS_RIGHT (VIN_USERID INTEGER, VIN_KEY VARCHAR(30))
RETURNS (VGRANTED SMALLINT)
AS
DECLARE VARIABLE VVALUE VARCHAR(100);
BEGIN
    VGRANTED = 0;
    VVALUE = NULL;
    SELECT UPPER(TRIM(FVALUE)) FROM TUSERSCONFIG WHERE FUSERID = :VIN_USERID AND FNAME = :VIN_KEY
        INTO :VVALUE;
    IF (VVALUE IS NULL OR VVALUE = '') THEN
        EXIT;
    IF (VVALUE = 'TRUE') THEN
        VGRANTED = 1;
    ELSE
    BEGIN
        IF (CAST(VVALUE AS NUMERIC(18, 4)) <> 0) THEN
            VGRANTED = 1;
        WHEN ANY DO
            VGRANTED = 0;
    END
END^

-- Whether the caller may read other users' documents: the administrator, or a
-- user with the chkViewOtherUser right.
CREATE OR ALTER PROCEDURE PSYS_VIEWOTHERS (VIN_USERID INTEGER)
RETURNS (VALLOWED SMALLINT)
AS
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKUSER (:VIN_USERID) RETURNING_VALUES :VCALLER, :VISADMIN;
    IF (VISADMIN = 1) THEN
        VALLOWED = 1;
    ELSE
        EXECUTE PROCEDURE PSYS_RIGHT (:VCALLER, 'chkViewOtherUser') RETURNING_VALUES :VALLOWED;
END^

-- A document is read and changed by the user who created it, by a user with
-- the chkViewOtherUser right and by the administrator. A document that does
-- not exist is left to the caller to refuse.
CREATE OR ALTER PROCEDURE PSYS_CHECKDOCACCESS (VIN_DOCID BIGINT)
AS
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCASHDESK INTEGER;
DECLARE VARIABLE VOWNER INTEGER;
DECLARE VARIABLE VALLOWED SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VCALLER, :VISADMIN, :VCASHDESK;
    IF (VISADMIN = 1) THEN
        EXIT;
    VOWNER = NULL;
    SELECT FUSERID FROM TDOCUMTITLES WHERE FID = :VIN_DOCID INTO :VOWNER;
    IF (VOWNER IS NULL OR VOWNER = VCALLER) THEN
        EXIT;
    VALLOWED = 0;
    IF (VCALLER IS NOT NULL) THEN
        EXECUTE PROCEDURE PSYS_RIGHT (:VCALLER, 'chkViewOtherUser') RETURNING_VALUES :VALLOWED;
    IF (VALLOWED = 0) THEN
        EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' создан другим пользователем: работать с чужими документами можно только с правом просмотра чужих документов]]';
END^

-- The cash desk a caller works at must be the one sent (administrator excepted).
CREATE OR ALTER PROCEDURE PSYS_CHECKCASHDESK (VIN_CASHDESK INTEGER)
AS
DECLARE VARIABLE VUSERID INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCASHDESK INTEGER;
BEGIN
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VUSERID, :VISADMIN, :VCASHDESK;
    IF (VISADMIN = 0 AND (VUSERID IS NULL OR VCASHDESK IS DISTINCT FROM VIN_CASHDESK)) THEN
        EXCEPTION E_REFUSE '[[Касса ' || COALESCE(CAST(VIN_CASHDESK AS VARCHAR(20)), 'NULL') || ' не является кассой пользователя]]';
END^

-- Takes a cash desk for the rest of the transaction. A cash event (payment,
-- removal of a payment, count) is numbered among the desk's events when it is
-- written and counted when it commits: holding the desk from before the number
-- until the commit, events of one desk commit in the order of their numbers,
-- and a count sees every event numbered before it.
CREATE OR ALTER PROCEDURE PSYS_LOCKCASHDESK (VIN_CASHDESK INTEGER)
AS
DECLARE VARIABLE VNAME VARCHAR(30);
BEGIN
    IF (VIN_CASHDESK IS NULL) THEN
        EXIT;
    UPDATE TCASHDESK SET FCASHDESKNAME = FCASHDESKNAME WHERE FID = :VIN_CASHDESK;
    WHEN GDSCODE LOCK_CONFLICT, GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
    BEGIN
        VNAME = NULL;
        SELECT FCASHDESKNAME FROM TCASHDESK WHERE FID = :VIN_CASHDESK INTO :VNAME;
        EXCEPTION E_REFUSE '[[' || COALESCE(VNAME, 'Касса ' || VIN_CASHDESK) || ': по кассе сейчас проводится другая операция. Повторите позже]]';
    END
END^

-- A number without trailing zeros, as lists show quantities: "12", "1,5", "-0,25".
CREATE OR ALTER PROCEDURE PSYS_FMTAMOUNT (VIN_VALUE NUMERIC(18, 4))
RETURNS (VTEXT VARCHAR(24))
AS
BEGIN
    IF (VIN_VALUE IS NULL) THEN
    BEGIN
        VTEXT = '';
        EXIT;
    END
    VTEXT = CAST(VIN_VALUE AS VARCHAR(24));
    WHILE (RIGHT(VTEXT, 1) = '0') DO
        VTEXT = LEFT(VTEXT, CHAR_LENGTH(VTEXT) - 1);
    IF (RIGHT(VTEXT, 1) = '.') THEN
        VTEXT = LEFT(VTEXT, CHAR_LENGTH(VTEXT) - 1);
    VTEXT = REPLACE(VTEXT, '.', ',');
END^

-- Money with two decimals and a comma: "1234,50".
CREATE OR ALTER PROCEDURE PSYS_FMTMONEY (VIN_VALUE NUMERIC(18, 4))
RETURNS (VTEXT VARCHAR(24))
AS
BEGIN
    IF (VIN_VALUE IS NULL) THEN
        VTEXT = '';
    ELSE
        VTEXT = REPLACE(CAST(CAST(ROUND(VIN_VALUE, 2) AS NUMERIC(18, 2)) AS VARCHAR(24)), '.', ',');
END^

-- Rounds to four decimals, ties to even (the programs' rule for sums).
CREATE OR ALTER PROCEDURE PSYS_ROUND4 (VIN_VALUE NUMERIC(18, 7))
RETURNS (VRESULT NUMERIC(18, 4))
AS
DECLARE VARIABLE VABS NUMERIC(18, 7);
DECLARE VARIABLE VTRUNC NUMERIC(18, 4);
DECLARE VARIABLE VREST NUMERIC(18, 7);
BEGIN
    IF (VIN_VALUE IS NULL) THEN
    BEGIN
        VRESULT = NULL;
        EXIT;
    END
    VABS = ABS(VIN_VALUE);
    VTRUNC = TRUNC(VABS, 4);
    VREST = VABS - VTRUNC;
    IF (VREST > 0.00005 OR (VREST = 0.00005 AND MOD(CAST(VTRUNC * 10000 AS BIGINT), 2) = 1)) THEN
        VTRUNC = VTRUNC + 0.0001;
    VRESULT = SIGN(VIN_VALUE) * VTRUNC;
END^

-- Name of a document type for reasons and reports.
CREATE OR ALTER PROCEDURE PSYS_DOCTYPENAME (VIN_TYPE SMALLINT)
RETURNS (VNAME VARCHAR(30))
AS
BEGIN
    -- (DECODE of literals gives a padded CHAR)
    VNAME = TRIM(DECODE(VIN_TYPE, 0, 'Поступление ТМЦ', 1, 'Реализация товара', 2, 'Возврат товара',
                   3, 'Переоценка ТМЦ', 4, 'Списание ТМЦ', 5, 'Комплектация ТМЦ', 6, 'Шаблон товаров',
                   'Неизвестный тип документа'));
END^

-- Locks a document's header for the rest of the transaction, so that it is not
-- changed while it is executed (and not executed while it is changed). A header
-- another transaction holds is refused with a reason.
CREATE OR ALTER PROCEDURE PSYS_LOCKDOC (VIN_DOCID BIGINT)
AS
BEGIN
    UPDATE TDOCUMTITLES SET FSTATE = FSTATE WHERE FID = :VIN_DOCID;
    WHEN GDSCODE LOCK_CONFLICT, GDSCODE UPDATE_CONFLICT, GDSCODE DEADLOCK DO
        EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' сейчас изменяется или оформляется другим пользователем. Повторите позже]]';
END^

-- A document that may still be changed, by this caller: it exists and is saved,
-- not executed or deleted. Its header stays locked until the caller's
-- transaction ends.
CREATE OR ALTER PROCEDURE PSYS_CHECKDOCEDITABLE (VIN_DOCID BIGINT)
RETURNS (VTYPE SMALLINT)
AS
DECLARE VARIABLE VSTATE SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKDOCACCESS (:VIN_DOCID);
    EXECUTE PROCEDURE PSYS_LOCKDOC (:VIN_DOCID);
    VTYPE = NULL;
    SELECT FTYPE, FSTATE FROM TDOCUMTITLES WHERE FID = :VIN_DOCID INTO :VTYPE, :VSTATE;
    IF (VTYPE IS NULL) THEN
        EXCEPTION E_REFUSE '[[Документ №' || COALESCE(CAST(VIN_DOCID AS VARCHAR(20)), 'NULL') || ' не найден]]';
    IF (VSTATE = 2) THEN
        EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' уже оформлен, изменить его нельзя]]';
    IF (VSTATE = 1) THEN
        EXCEPTION E_REFUSE '[[Документ №' || VIN_DOCID || ' удалён, изменить его нельзя]]';
END^

SET TERM ; ^

COMMIT;
