-- Store database: the role of shop users. What it may run is granted in
-- 090_role_grants.sql; which users hold it follows their state (TUSERS.FSTATE).

CREATE ROLE RUSER;

COMMIT;
