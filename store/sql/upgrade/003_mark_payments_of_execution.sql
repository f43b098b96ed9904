-- Version 3: the payments execution made before they were marked: the first
-- payment of an executed cash or card sale or return, in its settlement, by
-- its executor, with the comment execution gives it.
UPDATE TPAYMENTS P SET P.FAUTO = 1
WHERE P.FCOMMENT = 'Оплата при оформлении'
  AND P.FID = (SELECT MIN(Q.FID) FROM TPAYMENTS Q WHERE Q.FDOCID = P.FDOCID)
  AND EXISTS (SELECT 1 FROM TDOCUMTITLES D
              WHERE D.FID = P.FDOCID AND D.FSTATE = 2 AND D.FTYPE IN (1, 2) AND D.FSETTLEMENT IN (0, 1)
                AND D.FSETTLEMENT = P.FTYPE AND D.FEXECUSERID = P.FUSERID);
