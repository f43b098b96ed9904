-- Version 1: notes lose their surrounding blanks and can be counted.
UPDATE TNOTES SET FTEXT = TRIM(FTEXT);

SET TERM ^ ;
CREATE PROCEDURE PNOTES_COUNT
RETURNS (VCOUNT INTEGER)
AS
BEGIN
    SELECT COUNT(*) FROM TNOTES INTO :VCOUNT; -- a ";" here ends nothing
    SUSPEND;
END^
SET TERM ; ^
