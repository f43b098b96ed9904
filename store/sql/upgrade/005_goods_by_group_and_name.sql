-- Version 5: a group's items are read in name order from an index, so the goods
-- list shows its first screen without sorting the whole group.
CREATE INDEX IX_TGOODS_GROUP_NAME ON TGOODS (FGROUPID, FGOODSNAME);
