#!/usr/bin/env bash
# Builds the benchmark data into a folder: word libraries of 50,000, 200,000
# and 1,000,000 pairs (the real 42,536-pair library, then pairs of real words from
# jieba's word list, most frequent first, each replaced by the next word of
# the same length), a 1 MB article, a database for each library, the same
# pairs as an OpenCC dictionary, the real library alone with 1,000 articles of
# about 10 KB for the batch, and the real pairs in the old program's format.
#   make-data.sh SHARED_BENCH_DIR OUT_DIR SCHEMA_SQL
set -euo pipefail
export LC_ALL=C.UTF-8
shared=$1 out=$2 schema=$3
mkdir -p "$out"
cd "$out"

jieba=/usr/lib/python3/dist-packages/jieba/dict.txt
real=$shared/words-42537.txt

# A database of the schema and the pairs of a "原词→替换词" file.
make_library() {
    rm -f "$2"
    {
        cat "$schema"
        echo "BEGIN;"
        awk -F'→' '{ gsub(/'\''/, "'\'''\''"); printf "INSERT INTO contents VALUES ('\''%s'\'','\''%s'\'');\n", $1, $2 }' "$1"
        echo "INSERT INTO \"key\" VALUES (1,'','',20),(2,'','',NULL),(3,'','',NULL),(4,'','',NULL),(5,'','',NULL);"
        echo "INSERT INTO seting VALUES (1,0),(2,0),(3,0);"
        echo "COMMIT;"
    } | sqlite3 "$2"
}

tr -d '\r' < "$real" | grep '→' > real.txt
cat "$shared/article100k.txt" > article-100k.txt
for _ in $(seq 10); do cat article-100k.txt; done > article-1m.txt

# Chinese words of two or more characters from jieba, most frequent first,
# not already an original word.
awk -F'→' '{ print $1 }' real.txt | sort -u > real-words.txt
sort -k2,2nr "$jieba" | awk '{print $1}' | grep -P '^\p{Han}{2,}$' |
    awk 'NR==FNR { seen[$0] = 1; next } !($0 in seen)' real-words.txt - > extra-words.txt
# jieba holds about 330,000 such words; for a library of a million pairs,
# phrases of two of them follow (each word with the one after it, then with
# the one two after it, ...), which a real library of that size would hold
# too.
awk '{ w[NR] = $0 } END {
    for (i = 1; i <= NR; i++) print w[i]
    for (gap = 1; gap <= 4; gap++) for (i = 1; i + gap <= NR; i++) print w[i] w[i + gap]
}' extra-words.txt | awk '!seen[$0]++' |
    awk '{ n = length($0); if (n in last) print last[n] "→" $0; last[n] = $0 }' > extra-pairs.txt

for size in 50000 200000 1000000; do
    { cat real.txt; head -n $((size - $(wc -l < real.txt))) extra-pairs.txt; } > words-$size.txt
    [ "$(wc -l < words-$size.txt)" -eq "$size" ] || { echo "not enough words for $size" >&2; exit 1; }
    make_library words-$size.txt LikeWords-$size.db

    # OpenCC wants one line per key: the first replacement of each word.
    awk -F'→' '!($1 in seen) { seen[$1] = 1; print $1 "\t" $2 }' words-$size.txt > opencc-$size.txt
    opencc_dict -i opencc-$size.txt -o opencc-$size.ocd2 -f text -t ocd2
    cat > opencc-$size.json <<JSON
{
  "name": "word pairs $size",
  "segmentation": { "type": "mmseg", "dict": { "type": "ocd2", "file": "opencc-$size.ocd2" } },
  "conversion_chain": [ { "dict": { "type": "ocd2", "file": "opencc-$size.ocd2" } } ]
}
JSON
done
rm -f real-words.txt extra-words.txt

# The real library alone, and 1,000 articles of about 10 KB cut from the
# 100 KB article, for the batch; 10,000 such articles as files and as one
# stream of JSON lines, for the stream against the batch.
make_library real.txt LikeWords-42536.db
rm -rf articles-1000 articles-10000
mkdir -p articles-1000 articles-10000
python3 - article-100k.txt <<'PY'
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
piece = 4000  # characters: about 10 KB of UTF-8
def article(i):
    start = (i * 3989) % (len(text) - piece)
    return text[start:start + piece]
for i in range(1000):
    with open(f"articles-1000/{i:04d}.txt", "w", encoding="utf-8") as f:
        f.write(article(i))
with open("articles-10000.jsonl", "w", encoding="utf-8") as stream:
    for i in range(10000):
        with open(f"articles-10000/{i:05d}.txt", "w", encoding="utf-8") as f:
            f.write(article(i))
        stream.write(json.dumps({"id": i, "text": article(i)}, ensure_ascii=False) + "\n")
PY

# The real pairs in the old Windows program's Jet 4 format, for carrying over.
legacy=$shared/../legacy/make_legacy_db.py
if [ -f "$legacy" ]; then
    sed 's/→/\t/' real.txt > real.tsv
    python3 "$legacy" legacy-42536.mdb --pairs real.tsv >/dev/null
fi
