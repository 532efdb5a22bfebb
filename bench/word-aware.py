#!/usr/bin/python3
# How often a replacement cuts a word, rewriting the plain way and by words,
# as judged by two segmenters that the program does not use for its own
# boundaries: jieba with its HMM (the program takes jieba's dictionary route
# without it) and friso (an MMSEG segmenter with a dictionary of its own).
# A replacement cuts a word when the stretch of the article it stands for
# does not begin and end where the judge puts a word boundary.
#   word-aware.py ZORVANESEO-CLI LIBRARY.db ARTICLE.txt
import json
import logging
import os
import subprocess
import sys
import tempfile

import jieba

cli, library, article_file = sys.argv[1:4]
article = open(article_file, encoding="utf-8-sig").read().replace("\r\n", "\n")


def utf16(text):
    return len(text.encode("utf-16-le")) // 2


def boundaries_of(words_of_line):
    """The boundaries in UTF-16 code units of the article, line by line."""
    cuts, offset = set(), 0
    for line in article.split("\n"):
        cuts.add(offset)
        at = 0
        # A judge may write Latin letters in lower case and leave out some
        # it does not know; the words are found in order, never past a
        # Chinese character the judge left out.
        lowered = line.lower() if len(line.lower()) == len(line) else line
        for word in words_of_line(line):
            found = lowered.find(word.lower(), at)
            if found < 0 or any("\u4e00" <= c <= "\u9fff" for c in line[at:found]):
                continue  # a word the judge wrote otherwise: its edges stay unknown
            cuts.add(offset + utf16(line[:found]))
            at = found + len(word)
            cuts.add(offset + utf16(line[:at]))
        offset += utf16(line) + 1
        cuts.add(offset - 1)
    return cuts


def jieba_words(line):
    return jieba.lcut(line, HMM=True)


def friso_boundaries():
    with tempfile.TemporaryDirectory() as folder:
        ini = os.path.join(folder, "friso.ini")
        with open("/etc/friso/friso.ini", encoding="utf-8") as base:
            settings = base.read()
        # No synonyms added to the output, no stop words taken out.
        settings = settings.replace("friso.add_syn = 1", "friso.add_syn = 0")
        settings = settings.replace("friso.clr_stw = 1", "friso.clr_stw = 0")
        with open(ini, "w", encoding="utf-8") as out:
            out.write(settings)
        lines = article.split("\n")
        # friso reads a line at a time; an empty line would end nothing, so
        # each line is marked to keep the answers in step.
        given = "".join(line.replace("quit", "") + "\n" for line in lines) + "quit\n"
        answer = subprocess.run(["friso", "-init", ini], input=given, capture_output=True,
                                text=True, check=True).stdout
    results = [part.split("\n")[1].split() for part in answer.split("分词结果:")[1:]]
    results += [[]] * (len(lines) - len(results))
    per_line = iter(results)
    return boundaries_of(lambda line: next(per_line))


def rewrite(way):
    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.json")
        subprocess.run([cli, "rewrite", "--db", library, "--whole-text", "--no-keywords",
                        "--no-strip-html", way, "--report", report, "--report-spans",
                        article_file], stdout=subprocess.DEVNULL, check=True)
        return json.load(open(report, encoding="utf-8"))[0]


jieba.setLogLevel(logging.ERROR)
judges = {"jieba (HMM)": boundaries_of(jieba_words), "friso": friso_boundaries()}
ways = {"plain": rewrite("--no-word-aware"), "by words": rewrite("--word-aware")}
made = {}
print("   | way | replacements | left inside words | " +
      " | ".join(f"cut a word, judged by {name}" for name in judges) + " |")
print("   |---|---|---|" + "---|" * len(judges))
for way, report in ways.items():
    spans = [s for s in report["spans"] if s["kind"] == "replacement"]
    made[way] = len(spans)
    cut = []
    for cuts in judges.values():
        bad = sum(1 for s in spans if s["sourceBegin"] not in cuts or s["sourceEnd"] not in cuts)
        cut.append(f"{bad} ({100 * bad / max(1, len(spans)):.1f} %)")
    print(f"   | {way} | {len(spans)} | {report['skippedInsideWords']} | " + " | ".join(cut) + " |")
print(f"   by words keeps {100 * made['by words'] / max(1, made['plain']):.1f} % of the plain way's "
      "replacements (target: at least 65 %; cut words at most 3 %)")
