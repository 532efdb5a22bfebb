#!/usr/bin/python3
"""Rewrites a stream of articles (JSON Lines, one {"id", "text"} object a line)
on a Dask cluster with `zorvaneseo-cli rewrite --jsonl`.

    rewrite.py INPUT OUTPUT_DIR [--scheduler ADDRESS] [--workers N] [--cli PATH]
               [--lines-per-part N] [-- REWRITE OPTIONS...]

INPUT is a .jsonl file or a folder of them (taken in name order). The lines
are cut into parts of --lines-per-part lines, in order; each part goes to a
worker, which pipes it through the program, and comes back as
OUTPUT_DIR/part-NNNNN.jsonl. The parts, put together in the order of their
names, are what one `zorvaneseo-cli rewrite --jsonl` over the whole input
writes with the same options: each record draws its keywords from the seed
and its own id, wherever it is rewritten. Without --seed among the options,
one seed is drawn for the whole run and given to every part.

Without --scheduler, a cluster of --workers processes on this machine is
started (each part then runs on its share of the processors). With one, its
workers must have the program (--cli, by default zorvaneseo-cli on their PATH)
and the library (--db among the options, or each worker user's own library).

Exit status: 0 when every record was rewritten, 1 when some were not (their
error records are in the parts) or a part failed, 2 for a usage error.
"""
import logging
import os
import secrets
import subprocess
import sys
import tempfile

USAGE = """用法：rewrite.py 输入 输出文件夹 [--scheduler 地址] [--workers N] [--cli 程序]
                   [--lines-per-part N] [-- 改写选项...]

用 Dask 集群改写 JSON Lines 文章流（每行一个 {"id": …, "text": …}）：
把输入按行分成若干部分，每部分在一个工作进程上用
zorvaneseo-cli rewrite --jsonl 改写，结果按顺序写成 输出文件夹/part-NNNNN.jsonl。

  输入                 一个 .jsonl 文件，或存放 .jsonl 文件的文件夹（按文件名顺序）
  --scheduler 地址     使用已有的 Dask 集群（如 tcp://10.0.0.1:8786）；各工作机上
                       须装有本程序和词库（用改写选项 --db 指定，或各用户自己的词库）
  --workers N          没有 --scheduler 时，在本机启动 N 个工作进程（默认：2）
  --cli 程序           zorvaneseo-cli 的路径（默认：PATH 中的 zorvaneseo-cli）
  --lines-per-part N   每部分的行数（默认：5000）
  -- 改写选项...       交给 zorvaneseo-cli rewrite --jsonl 的选项，如 --seed 7 --keywords；
                       没有 --seed 时，整个运行用同一个随机抽取的种子

退出状态：0 全部改写，1 有的行没有改写或某部分失败，2 用法错误。
"""

DEFAULT_WORKERS = 2
DEFAULT_LINES_PER_PART = 5000


class UsageError(Exception):
    pass


def parse_arguments(arguments):
    if "--" in arguments:
        at = arguments.index("--")
        arguments, rewrite_options = arguments[:at], arguments[at + 1:]
    else:
        rewrite_options = []
    settings = {"scheduler": None, "workers": DEFAULT_WORKERS, "cli": "zorvaneseo-cli",
                "lines_per_part": DEFAULT_LINES_PER_PART}
    numbers = {"--workers": "workers", "--lines-per-part": "lines_per_part"}
    texts = {"--scheduler": "scheduler", "--cli": "cli"}
    plain = []
    i = 0
    while i < len(arguments):
        argument = arguments[i]
        if argument in ("-h", "--help"):
            print(USAGE, end="")
            sys.exit(0)
        if argument in numbers or argument in texts:
            if i + 1 >= len(arguments):
                raise UsageError(f"{argument} 需要一个值")
            value = arguments[i + 1]
            if argument in numbers:
                if not value.isdigit() or int(value) < 1:
                    raise UsageError(f"{argument} 需要一个正整数，不能是 {value}")
                settings[numbers[argument]] = int(value)
            else:
                settings[texts[argument]] = value
            i += 2
            continue
        if argument.startswith("--"):
            raise UsageError(f"未知的选项 {argument}（改写选项请放在 -- 之后）")
        plain.append(argument)
        i += 1
    if len(plain) != 2:
        raise UsageError("需要输入和输出文件夹")
    settings["input"], settings["output"] = plain
    settings["rewrite_options"] = rewrite_options
    return settings


def input_files(path):
    if os.path.isdir(path):
        names = sorted(n for n in os.listdir(path) if n.endswith(".jsonl") and not n.startswith("."))
        return [os.path.join(path, n) for n in names]
    return [path]


def input_lines(files):
    """Every line of the files in order, each ending in a line break; a byte
    order mark at the start of a file is dropped, as the program drops the
    one at the start of its stream."""
    for path in files:
        with open(path, "rb") as f:
            first = True
            for line in f:
                if first and line.startswith(b"\xef\xbb\xbf"):
                    line = line[3:]
                first = False
                yield line if line.endswith(b"\n") else line + b"\n"


def parts_of(lines, lines_per_part):
    part = []
    for line in lines:
        part.append(line)
        if len(part) == lines_per_part:
            yield b"".join(part)
            part = []
    if part:
        yield b"".join(part)


def records_in(data):
    """The lines the program answers: those that are not blank."""
    return sum(1 for line in data.split(b"\n") if line.strip(b" \t\r"))


def rewrite_part(data, cli, options):
    """Runs on a worker: one part through the program. Status 1 with an
    answer for every line means some records are error records; anything
    else is a failure of the part."""
    try:
        done = subprocess.run([cli, "rewrite", "--jsonl", *options], input=data,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    except FileNotFoundError:
        raise RuntimeError(f"工作机上没有 {cli}；请安装本程序，或用 --cli 指定它的路径") from None
    except PermissionError:
        raise RuntimeError(f"工作机上没有权限运行 {cli}") from None
    complete = done.stdout.count(b"\n") == records_in(data)
    if done.returncode not in (0, 1) or not complete:
        message = done.stderr.decode("utf-8", "replace").strip()
        raise RuntimeError(f"zorvaneseo-cli 的退出状态为 {done.returncode}：{message}")
    return done.stdout, done.returncode


def write_part(output, number, data):
    """OUTPUT/part-NNNNN.jsonl, written whole or not at all."""
    final = os.path.join(output, f"part-{number:05d}.jsonl")
    with tempfile.NamedTemporaryFile(dir=output, prefix=".part-", delete=False) as f:
        f.write(data)
    os.replace(f.name, final)


def with_run_seed(options):
    if "--seed" in options:
        return options
    return [*options, "--seed", str(secrets.randbelow(2**63))]


def with_share_of_processors(options, workers):
    """On one machine the workers share its processors."""
    if "--jobs" in options or "-j" in options:
        return options
    share = max(1, len(os.sched_getaffinity(0)) // workers)
    return [*options, "--jobs", str(share)]


def start_client(settings):
    from distributed import Client, LocalCluster

    if settings["scheduler"]:
        return Client(settings["scheduler"]), settings["rewrite_options"]
    cluster = LocalCluster(n_workers=settings["workers"], threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None,
                           silence_logs=logging.ERROR)
    options = with_share_of_processors(settings["rewrite_options"], settings["workers"])
    return Client(cluster), options


def run(settings):
    from distributed import wait

    files = input_files(settings["input"])
    for path in files:
        if not os.path.isfile(path):
            raise UsageError(f"{path} 不存在或不是文件")
    os.makedirs(settings["output"], exist_ok=True)
    client, options = start_client(settings)
    options = with_run_seed(options)
    in_flight = {}  # future -> part number
    limit = 2 * max(1, len(client.scheduler_info()["workers"]))
    parts = failed_parts = 0
    some_records_failed = False

    def finish(done):
        nonlocal failed_parts, some_records_failed
        for future in done:
            number = in_flight.pop(future)
            try:
                data, status = future.result()
            except Exception as e:  # the worker's own, of any kind
                print(f"rewrite.py：第 {number} 部分失败：{e}", file=sys.stderr)
                failed_parts += 1
                continue
            write_part(settings["output"], number, data)
            some_records_failed |= status == 1

    try:
        for number, data in enumerate(parts_of(input_lines(files), settings["lines_per_part"])):
            while len(in_flight) >= limit:
                finish(wait(list(in_flight), return_when="FIRST_COMPLETED").done)
            future = client.submit(rewrite_part, client.scatter(data), settings["cli"], options,
                                   pure=False)
            in_flight[future] = number
            parts += 1
        while in_flight:
            finish(wait(list(in_flight), return_when="FIRST_COMPLETED").done)
    finally:
        client.close()
    print(f"rewrite.py：共 {parts} 个部分，{parts - failed_parts} 个已写到 {settings['output']}"
          + (f"，{failed_parts} 个失败" if failed_parts else ""), file=sys.stderr)
    if some_records_failed:
        print("rewrite.py：有的行没有改写，原因见结果中带 error 的记录。", file=sys.stderr)
    return 1 if failed_parts or some_records_failed else 0


def main():
    try:
        settings = parse_arguments(sys.argv[1:])
        return run(settings)
    except UsageError as e:
        print(f"rewrite.py：{e}\n\n{USAGE}", file=sys.stderr, end="")
        return 2
    except ImportError:
        print("rewrite.py：需要 Dask（Debian 软件包 python3-distributed）。", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
