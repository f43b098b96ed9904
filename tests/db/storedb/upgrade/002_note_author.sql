-- Version 2: a note may name its author.
ALTER TABLE TNOTES ADD FAUTHOR VARCHAR(31);
