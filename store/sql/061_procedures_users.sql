-- Store database: users, their rights keys and cash desks.

SET TERM ^ ;

-- The profile of a signed-in user. A user may read only their own profile
-- (the administrator any).
CREATE OR ALTER PROCEDURE PUSERS_GETUSER (VIN_LOGIN VARCHAR(31))
RETURNS (
    VID INTEGER,
    VNAME VARCHAR(30),
    VLASTNAME VARCHAR(30),
    VPATRONIMIC VARCHAR(30),
    VCASHDESK INTEGER,
    VCASHDESKNAME VARCHAR(30))
AS
DECLARE VARIABLE VLOGIN VARCHAR(31);
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
DECLARE VARIABLE VCALLERDESK INTEGER;
BEGIN
    VLOGIN = UPPER(TRIM(VIN_LOGIN));
    EXECUTE PROCEDURE PSYS_CALLER RETURNING_VALUES :VCALLER, :VISADMIN, :VCALLERDESK;
    IF (VISADMIN = 0 AND VLOGIN IS DISTINCT FROM CURRENT_USER) THEN
        EXCEPTION E_REFUSE '[[Нельзя читать данные другого пользователя]]';
    FOR SELECT U.FID, U.FNAME, U.FLASTNAME, U.FPATRONIMIC, U.FCASHDESK, C.FCASHDESKNAME
        FROM TUSERS U
        LEFT JOIN TCASHDESK C ON C.FID = U.FCASHDESK
        WHERE U.FLOGIN = :VLOGIN
        INTO :VID, :VNAME, :VLASTNAME, :VPATRONIMIC, :VCASHDESK, :VCASHDESKNAME
    DO
    BEGIN
        IF (VCASHDESKNAME IS NULL) THEN
            VCASHDESK = 0;
        SUSPEND;
    END
END^

-- The rights keys of a user.
CREATE OR ALTER PROCEDURE PUSERSCONFIG_GETCONFIG (VIN_USERID INTEGER)
RETURNS (VNAME VARCHAR(30), VVALUE VARCHAR(100))
AS
DECLARE VARIABLE VCALLER INTEGER;
DECLARE VARIABLE VISADMIN SMALLINT;
BEGIN
    EXECUTE PROCEDURE PSYS_CHECKUSER (:VIN_USERID) RETURNING_VALUES :VCALLER, :VISADMIN;
    FOR SELECT FNAME, FVALUE FROM TUSERSCONFIG WHERE FUSERID = :VIN_USERID ORDER BY FNAME
        INTO :VNAME, :VVALUE
    DO
        SUSPEND;
END^

-- Stores one rights key of a user (Warden).
CREATE OR ALTER PROCEDURE PUSERSCONFIG_EDITCONFIG (
    VIN_USERID INTEGER,
    VIN_NAME VARCHAR(30),
    VIN_VALUE VARCHAR(100))
AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM TUSERS WHERE FID = :VIN_USERID)) THEN
        EXCEPTION E_REFUSE '[[Пользователь с кодом ' || COALESCE(CAST(VIN_USERID AS VARCHAR(20)), 'NULL') || ' не найден]]';
    IF (COALESCE(TRIM(VIN_NAME), '') = '') THEN
        EXCEPTION E_REFUSE '[[Не указано имя параметра пользователя]]';
    UPDATE OR INSERT INTO TUSERSCONFIG (FUSERID, FNAME, FVALUE)
        VALUES (:VIN_USERID, TRIM(:VIN_NAME), :VIN_VALUE)
        MATCHING (FUSERID, FNAME);
END^

-- Creates (0), changes (1) or deletes (2) a user with their server account (Warden).
-- The account statements are built from a login of Latin letters, digits and "_"
-- only, and from the password with its quotes doubled, so no input can change them.
CREATE OR ALTER PROCEDURE PUSERS_EDITUSER (
    VIN_ACT INTEGER,
    VIN_USERID INTEGER,
    VIN_TYPE INTEGER,
    VIN_STATE INTEGER,
    VIN_LOGIN VARCHAR(31),
    VIN_PASSWORD VARCHAR(100),
    VIN_NAME VARCHAR(30),
    VIN_LASTNAME VARCHAR(30),
    VIN_PATRONIMIC VARCHAR(30),
    VIN_RANK VARCHAR(50),
    VIN_PHONE VARCHAR(20),
    VIN_EMAIL VARCHAR(30),
    VIN_COMMENT VARCHAR(80),
    VIN_CASHDESK INTEGER = NULL)
RETURNS (VUSERID INTEGER)
AS
DECLARE VARIABLE VLOGIN VARCHAR(31);
DECLARE VARIABLE VPASSWORD VARCHAR(220);
DECLARE VARIABLE I INTEGER;
DECLARE VARIABLE VTYPE SMALLINT;
BEGIN
    VUSERID = NULL;
    IF (VIN_ACT NOT IN (0, 1, 2) OR VIN_ACT IS NULL) THEN
        EXCEPTION E_REFUSE '[[Неизвестное действие с пользователем: ' || COALESCE(CAST(VIN_ACT AS VARCHAR(20)), 'NULL') || ']]';

    IF (VIN_ACT = 0) THEN
        VLOGIN = UPPER(TRIM(VIN_LOGIN));
    ELSE
    BEGIN
        -- a saved user's login never changes: take it from the row
        VLOGIN = NULL;
        SELECT FLOGIN FROM TUSERS WHERE FID = :VIN_USERID INTO :VLOGIN;
        IF (VLOGIN IS NULL) THEN
            EXCEPTION E_REFUSE '[[Пользователь с кодом ' || COALESCE(CAST(VIN_USERID AS VARCHAR(20)), 'NULL') || ' не найден]]';
    END

    IF (VLOGIN IS NULL OR VLOGIN = '') THEN
        EXCEPTION E_REFUSE '[[Не указан логин пользователя]]';
    IF (CHAR_LENGTH(VLOGIN) > 15) THEN
        EXCEPTION E_REFUSE '[[Логин длиннее 15 символов: ' || VLOGIN || ']]';
    I = 1;
    WHILE (I <= CHAR_LENGTH(VLOGIN)) DO
    BEGIN
        IF (POSITION(SUBSTRING(VLOGIN FROM I FOR 1) IN 'ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_') = 0) THEN
            EXCEPTION E_REFUSE '[[Логин может содержать только латинские буквы, цифры и "_"]]';
        I = I + 1;
    END
    IF (VLOGIN IN ('SYSDBA', 'PUBLIC')) THEN
        EXCEPTION E_REFUSE '[[Логин ' || VLOGIN || ' зарезервирован сервером]]';

    IF (VIN_ACT IN (0, 1) AND (VIN_STATE IS NULL OR VIN_STATE NOT IN (0, 1))) THEN
        EXCEPTION E_REFUSE '[[Недопустимое состояние пользователя]]';
    IF (VIN_ACT IN (0, 1) AND VIN_CASHDESK IS NOT NULL AND VIN_CASHDESK <> 0
        AND NOT EXISTS (SELECT 1 FROM TCASHDESK WHERE FID = :VIN_CASHDESK)) THEN
        EXCEPTION E_REFUSE '[[Касса с кодом ' || VIN_CASHDESK || ' не найдена]]';
    VTYPE = NULL;
    IF (VIN_TYPE BETWEEN 0 AND 7) THEN
        VTYPE = VIN_TYPE;
    VPASSWORD = REPLACE(COALESCE(VIN_PASSWORD, ''), '''', '''''');

    IF (VIN_ACT = 0) THEN
    BEGIN
        IF (COALESCE(VIN_PASSWORD, '') = '') THEN
            EXCEPTION E_REFUSE '[[Не указан пароль нового пользователя]]';
        IF (EXISTS (SELECT 1 FROM TUSERS WHERE FLOGIN = :VLOGIN)) THEN
            EXCEPTION E_REFUSE '[[Пользователь с логином ' || VLOGIN || ' уже существует]]';
        INSERT INTO TUSERS (FTYPE, FSTATE, FLOGIN, FLASTNAME, FNAME, FPATRONIMIC, FRANK, FPHONE,
                            FEMAIL, FCOMMENT, FCASHDESK)
            VALUES (COALESCE(:VTYPE, 0), :VIN_STATE, :VLOGIN, :VIN_LASTNAME, :VIN_NAME, :VIN_PATRONIMIC,
                    :VIN_RANK, :VIN_PHONE, :VIN_EMAIL, :VIN_COMMENT, COALESCE(:VIN_CASHDESK, 0))
            RETURNING FID INTO :VUSERID;
        -- the account may already exist on the server (another database of the
        -- shop, a restored copy): it then takes the new password
        IF (RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') STARTING WITH '2.') THEN
            EXECUTE STATEMENT 'CREATE USER "' || VLOGIN || '" PASSWORD ''' || VPASSWORD || '''';
        ELSE
            EXECUTE STATEMENT 'CREATE OR ALTER USER "' || VLOGIN || '" PASSWORD ''' || VPASSWORD || '''';
        EXECUTE STATEMENT 'GRANT RUSER TO "' || VLOGIN || '"';
    END
    ELSE IF (VIN_ACT = 1) THEN
    BEGIN
        UPDATE TUSERS SET
            FTYPE = COALESCE(:VTYPE, FTYPE),
            FSTATE = :VIN_STATE,
            FLASTNAME = :VIN_LASTNAME,
            FNAME = :VIN_NAME,
            FPATRONIMIC = :VIN_PATRONIMIC,
            FRANK = :VIN_RANK,
            FPHONE = :VIN_PHONE,
            FEMAIL = :VIN_EMAIL,
            FCOMMENT = :VIN_COMMENT,
            FCASHDESK = COALESCE(:VIN_CASHDESK, FCASHDESK)
        WHERE FID = :VIN_USERID;
        IF (COALESCE(VIN_PASSWORD, '') <> '') THEN
            EXECUTE STATEMENT 'ALTER USER "' || VLOGIN || '" PASSWORD ''' || VPASSWORD || '''';
        VUSERID = VIN_USERID;
    END
    ELSE
    BEGIN
        BEGIN
            DELETE FROM TUSERS WHERE FID = :VIN_USERID;
            WHEN GDSCODE FOREIGN_KEY DO
                EXCEPTION E_REFUSE '[[Пользователь ' || VLOGIN || ' упоминается в документах, платежах или кассе и не может быть удалён]]';
        END
        EXECUTE STATEMENT 'REVOKE RUSER FROM "' || VLOGIN || '"';
        EXECUTE STATEMENT 'DROP USER "' || VLOGIN || '"';
        VUSERID = VIN_USERID;
    END
END^

-- Creates (0), changes (1) or deletes (2) a cash desk (Warden).
CREATE OR ALTER PROCEDURE PCASHDESK_EDIT (
    VIN_ACT INTEGER,
    VIN_ID INTEGER,
    VIN_NAME VARCHAR(30),
    VIN_COMMENT VARCHAR(80))
RETURNS (VID INTEGER)
AS
DECLARE VARIABLE VNAME VARCHAR(30);
BEGIN
    VID = NULL;
    VNAME = TRIM(COALESCE(VIN_NAME, ''));
    IF (VIN_ACT IN (0, 1) AND VNAME = '') THEN
        EXCEPTION E_REFUSE '[[Не заполнено название кассы]]';
    IF (VIN_ACT IN (1, 2) AND NOT EXISTS (SELECT 1 FROM TCASHDESK WHERE FID = :VIN_ID)) THEN
        EXCEPTION E_REFUSE '[[Касса с кодом ' || COALESCE(CAST(VIN_ID AS VARCHAR(20)), 'NULL') || ' не найдена]]';
    IF (VIN_ACT = 0) THEN
        INSERT INTO TCASHDESK (FCASHDESKNAME, FCOMMENT) VALUES (:VNAME, :VIN_COMMENT)
            RETURNING FID INTO :VID;
    ELSE IF (VIN_ACT = 1) THEN
    BEGIN
        UPDATE TCASHDESK SET FCASHDESKNAME = :VNAME, FCOMMENT = :VIN_COMMENT WHERE FID = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE IF (VIN_ACT = 2) THEN
    BEGIN
        BEGIN
            DELETE FROM TCASHDESK WHERE FID = :VIN_ID;
            WHEN GDSCODE FOREIGN_KEY DO
                EXCEPTION E_REFUSE '[[По кассе ' || VIN_ID || ' есть документы, платежи или записи о наличных; удалить её нельзя]]';
        END
        -- its users are left without a cash desk
        UPDATE TUSERS SET FCASHDESK = 0 WHERE FCASHDESK = :VIN_ID;
        VID = VIN_ID;
    END
    ELSE
        EXCEPTION E_REFUSE '[[Неизвестное действие с кассой: ' || COALESCE(CAST(VIN_ACT AS VARCHAR(20)), 'NULL') || ']]';
END^

SET TERM ; ^

COMMIT;
