# Prints jieba's words (dictionary route, no HMM) of a UTF-8 text: the length
# of each in UTF-16 code units, the words of one line of the text a line,
# after a comment that says how the output was made.
#   /usr/bin/python3 tests/data/jieba-words.py tests/data/article100k.txt > tests/data/article100k.jieba
import logging
import sys

import jieba

jieba.setLogLevel(logging.ERROR)
text = open(sys.argv[1], encoding="utf-8", newline="").read()
print("# jieba.cut(text, HMM=False) of %s, word lengths in UTF-16 code units, one line a line" % sys.argv[1])
print("# made by: /usr/bin/python3 tests/data/jieba-words.py %s" % sys.argv[1])
line = []
for word in jieba.cut(text, HMM=False):
    line.append(str(len(word.encode("utf-16-le")) // 2))
    if word.endswith("\n"):
        print(" ".join(line))
        line = []
if line:
    print(" ".join(line))
