-- Schema of the word library database data/LikeWords.db.
-- Table and column names are the ones the program's statements use.
-- No index covers all columns of `contents`, so "Select * From contents "
-- scans the table and returns the rows in the order they were added.
PRAGMA user_version = 1;

CREATE TABLE contents (
    ConText    TEXT,   -- the original word, found in the article
    contentkey TEXT    -- the replacement put in its place
);

CREATE TABLE "key" (
    id      INTEGER,   -- keyword row 1 to 5
    关键词   TEXT,      -- the keyword, may be empty
    链接     TEXT,      -- its link address, may be empty
    ppv     REAL       -- insertion frequency; used in row 1 only
);

CREATE TABLE seting (
    id  INTEGER,       -- option switch 1 to 3
    num INTEGER        -- 1 on, 0 off
);
