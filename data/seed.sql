-- Rows the program is supplied with. The fixed rows of `key` and `seting`
-- are only ever updated in place; the word pairs rewrite the demo article
-- of the main window into its demo output.
BEGIN;

INSERT INTO "key" (id, 关键词, 链接, ppv) VALUES
    (1, '', '', 20),
    (2, '', '', NULL),
    (3, '', '', NULL),
    (4, '', '', NULL),
    (5, '', '', NULL);

INSERT INTO seting (id, num) VALUES (1, 0), (2, 0), (3, 0);

INSERT INTO contents (ConText, contentkey) VALUES
    ('面对', '面临'),
    ('挫折', '困难'),
    ('战胜', '打败'),
    ('失败', '失利'),
    ('起点', '出发点'),
    ('终点', '起点'),
    ('无论', '不管'),
    ('个人', '小我'),
    ('还是', '仍是'),
    ('告诉', '通知'),
    ('必然', '必定'),
    ('预示', '预兆'),
    ('灿烂', '辉煌'),
    ('明天', '今天'),
    ('朋友', '伴侣'),
    ('微笑', '浅笑');

COMMIT;
