-- Store database: exceptions. A refusal raises E_REFUSE with the reason for the
-- user between "[[" and "]]".

CREATE EXCEPTION E_REFUSE 'Операция отклонена';

COMMIT;
