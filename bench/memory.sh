#!/usr/bin/env bash
# Peak memory of the command line on inputs near its limits, against their
# size on the disk: a 200 MB article in both modes with the real 42,536-pair
# library.
#   memory.sh CLI DATA_DIR
set -euo pipefail
cli=$1 data=$2
cd "$data"
if [ ! -f article-200m.txt ]; then
    for _ in $(seq 2000); do cat article-100k.txt; done > article-200m.txt
fi
peak() {  # peak resident memory of a command, in KB
    { /usr/bin/time -f '%M' "$@" >/dev/null; } 2>&1 | tail -1
}
size=$(stat -c %s article-200m.txt)
for mode in --whole-text --per-clause; do
    kb=$(peak "$cli" rewrite --db LikeWords-42536.db --no-keywords --max-input-mb 512 "$mode" \
        article-200m.txt)
    python3 -c "import sys; kb, size, mode = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]; \
print(f'   200 MB article, {mode[2:]:10}: peak {kb / 1024:5.0f} MB, {kb * 1024 / size:4.2f} times its size')" \
        "$kb" "$size" "$mode"
done
