-- Version 4: a document keeps its sum and the amount received. The columns
-- start empty; 080 fills those of the documents made before (a statement may
-- not use a column added in its own transaction).
ALTER TABLE TDOCUMTITLES ADD FSUMM D_MONEY;
ALTER TABLE TDOCUMTITLES ADD FRECEIVED D_MONEY;
