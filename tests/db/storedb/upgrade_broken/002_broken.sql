-- Version 2 that fails half-way: its first change must not stay.
ALTER TABLE TNOTES ADD FEXTRA INTEGER;
UPDATE TNOTES SET FTEXT = 'changed';
INSERT INTO TMISSING (FID) VALUES (1);
