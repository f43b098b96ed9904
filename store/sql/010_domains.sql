-- Store database: value domains.
-- Quantities are exact with three decimals; money is held with four decimals
-- and shown with two by the programs.

CREATE DOMAIN D_AMOUNT AS NUMERIC(15, 3);
CREATE DOMAIN D_MONEY AS NUMERIC(18, 4);
-- 0/1 marks (no BOOLEAN: the schema also has to load on Firebird 2.5).
CREATE DOMAIN D_FLAG AS SMALLINT DEFAULT 0 NOT NULL CHECK (VALUE IN (0, 1));
CREATE DOMAIN D_NAME AS VARCHAR(150) COLLATE PXW_CYRL;

COMMIT;
