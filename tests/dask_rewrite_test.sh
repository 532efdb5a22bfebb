#!/usr/bin/env bash
# examples/dask/rewrite.py on a cluster of two worker processes on this
# machine: its parts, put together in order, are exactly what one
# `rewrite --jsonl` over the whole input writes, bad lines and keyword
# draws included; a part whose program fails is named and fails the run.
#   dask_rewrite_test.sh CLI SUPPLIED_DB SOURCE_DIR
set -euo pipefail
cli=$(realpath "$1") supplied=$(realpath "$2") source=$(realpath "$3")
python=/usr/bin/python3
script=$source/examples/dask/rewrite.py

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # Dask's worker space
cd "$work"

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

cp "$supplied" LikeWords.db
sqlite3 LikeWords.db "UPDATE \"key\" SET 关键词='甲' WHERE id=1; UPDATE \"key\" SET 关键词='乙' WHERE id=4;"

# 3,000 records cut from the benchmark article, ids of both kinds, with a
# few bad and blank lines among them, over two files of a folder.
mkdir input
"$python" - "$source/tests/data/article100k.txt" input <<'PY'
import json, sys
article = open(sys.argv[1], encoding="utf-8").read()
for name, first in (("a.jsonl", 0), ("b.jsonl", 1700)):
    with open(f"{sys.argv[2]}/{name}", "w", encoding="utf-8") as f:
        for i in range(first, first + 1500):
            start = (i * 3989) % (len(article) - 3000)
            record = {"id": i if i % 2 else f"文章-{i}", "text": article[start:start + i % 2500 + 1]}
            f.write(json.dumps(record, ensure_ascii=False) + "\n")
            if i % 700 == 3:
                f.write("这一行不是 JSON\n\n")
PY
options=(--db LikeWords.db --seed 7 --keywords --per-clause)
cat input/a.jsonl input/b.jsonl | "$cli" rewrite --jsonl "${options[@]}" >local.jsonl && status=0 || status=$?
[ "$status" -eq 1 ] || fail "the local run ended with $status, not 1 for its bad lines"

"$python" "$script" input out --workers 2 --cli "$cli" --lines-per-part 400 -- "${options[@]}" \
    2>dask.err && status=0 || status=$?
[ "$status" -eq 1 ] || { fail "the Dask run ended with $status, not 1"; cat dask.err; }
parts=$(ls out | wc -l)
[ "$parts" -eq 8 ] || fail "$parts parts, not 8 of 400 lines"
cat out/part-*.jsonl | cmp -s - local.jsonl || fail "the parts differ from the local run"
[ "$(wc -l <local.jsonl)" -eq 3005 ] || fail "the local run wrote $(wc -l <local.jsonl) lines"
grep -q '"keywords":[1-9]' local.jsonl || fail "no keyword was drawn"

# A program that cannot run: each part is named, and the run fails.
"$python" "$script" input/a.jsonl broken --workers 2 --cli "$work/none" -- --seed 1 2>broken.err &&
    fail "a run without its program succeeded"
grep -q '第 0 部分失败' broken.err || { fail "the failed part is not named"; cat broken.err; }

"$python" "$script" input 2>usage.err && status=0 || status=$?
[ "$status" -eq 2 ] && grep -q '需要输入和输出文件夹' usage.err || fail "a usage error ended with $status"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
