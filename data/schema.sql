-- Schema of the word library database data/LikeWords.db.
-- Table and column names are the ones the program's statements use.
-- No index covers all columns of `contents`, so "Select * From contents "
-- scans the table and returns the rows in the order they were added.
-- (Comments stay outside the CREATE statements: SQLite keeps their text and
-- rewrites it on ALTER TABLE.)
PRAGMA user_version = 1;

-- The word library: ConText is the original word found in an article,
-- contentkey the replacement put in its place.
CREATE TABLE contents (ConText TEXT, contentkey TEXT);

-- Keyword rows 1 to 5: the keyword (关键词) and its link (链接), both may be
-- empty; ppv, the insertion frequency, is used in row 1 only.
CREATE TABLE "key" (id INTEGER, 关键词 TEXT, 链接 TEXT, ppv REAL);

-- Option switches 1 to 3: num is 1 when on, 0 when off.
CREATE TABLE seting (id INTEGER, num INTEGER);
