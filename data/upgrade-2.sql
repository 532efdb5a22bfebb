-- Version 2 of the word library database: what an older file gets when the
-- program first opens it for writing, in one transaction, and what the
-- supplied file is made with.

-- Protected words (保护词): their occurrences in an article are never
-- rewritten. In the order they were added.
CREATE TABLE protected_words (id INTEGER PRIMARY KEY, word TEXT NOT NULL UNIQUE);

-- The program's own choices that are not settings of the panel, such as
-- whether replacements are highlighted: one value per name.
CREATE TABLE preferences (name TEXT PRIMARY KEY, value TEXT);

PRAGMA user_version = 2;
