#!/usr/bin/env python3
"""Turns the results of one bench/run into bench/README.md.

    report.py RESULTS_DIR README

RESULTS_DIR holds core.json (core_bench's JSON output), files.txt (one benchmarked file a
line), repetitions.txt, mem-<file>.txt (peak RSS in KiB of the text path, from /usr/bin/time -f %M) and
baseline-<file>-<n>.txt (the lines printed by baseline-viewer, one file per run).
"""

import json
import os
import platform
import statistics
import subprocess
import sys

STEPS = (
    ("WcLines", "`wc -l`", None),
    ("Load", "load", None),
    ("LoadConvert", "load + convert", None),
    ("LoadConvertPlace", "load + convert + place", "load_build"),
    ("ExpandAll", "expand all", "expand_all"),
    ("Destroy", "destroy", "delete"),
)

TIME_TARGET = 8.0
MEMORY_TARGET = 2.5


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    memory = "?"
    with open("/proc/meminfo") as info:
        for line in info:
            if line.startswith("MemTotal"):
                memory = "%.1f GiB" % (int(line.split()[1]) / 1024 / 1024)
                break
    compiler = subprocess.run(["g++", "--version"], capture_output=True, text=True).stdout
    compiler = compiler.splitlines()[0] if compiler else "?"
    return "%s, %d CPUs (nproc), %s RAM; Linux %s; %s" % (
        model, os.cpu_count() or 0, memory, platform.release(), compiler)


def core_results(path):
    with open(path) as source:
        data = json.load(source)
    results = {}
    for entry in data["benchmarks"]:
        if entry.get("run_type") != "aggregate":
            continue
        step, name = entry["run_name"].split("/")[:2]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        results.setdefault((step, name), {})[entry["aggregate_name"]] = entry["real_time"] * scale
    return results


def baseline_results(folder, name):
    runs = {}
    n = 0
    while True:
        path = os.path.join(folder, "baseline-%s-%d.txt" % (name, n))
        if not os.path.exists(path):
            break
        with open(path) as source:
            for line in source:
                parts = line.split()
                if len(parts) == 2:
                    runs.setdefault(parts[0], []).append(float(parts[1]))
        n += 1
    return runs


def seconds(value):
    if value >= 1:
        return "%.2f s" % value
    if value >= 1e-3:
        return "%.1f ms" % (value * 1e3)
    return "%.0f µs" % (value * 1e6)


def mib(kib):
    return "%.1f MiB" % (kib / 1024)


def main():
    folder, readme = sys.argv[1], sys.argv[2]
    with open(os.path.join(folder, "files.txt")) as source:
        files = [line.strip() for line in source if line.strip()]
    core = core_results(os.path.join(folder, "core.json"))
    with open(os.path.join(folder, "repetitions.txt")) as source:
        repetitions = source.read().strip()

    timing = ["| File | Step | Median | Min – max | Throughput | × `wc -l` | × baseline |",
              "|---|---|---:|---:|---:|---:|---:|"]
    baseline_rows = ["| File | Load + build | First paint | Expand all | Delete | Runs |",
                     "|---|---:|---:|---:|---:|---:|"]
    memory = ["| File | Size | Text path peak RSS | × size | Baseline peak RSS | × size |",
              "|---|---:|---:|---:|---:|---:|"]
    verdicts = []
    for path in files:
        name = os.path.basename(path)
        size = os.path.getsize(path)
        base = baseline_results(folder, name)
        time_ratio = None
        wc = core.get(("WcLines", name), {}).get("median")
        for step, label, base_key in STEPS:
            figures = core.get((step, name))
            if not figures:
                continue
            median = figures["median"]
            ratio_wc = "%.2f×" % (median / wc) if wc and step != "WcLines" else "—"
            ratio_base = "—"
            if base_key and base.get(base_key):
                ratio_base = "%.2f×" % (median / statistics.median(base[base_key]))
            timing.append("| %s | %s | %s | %s – %s | %.0f MiB/s | %s | %s |" % (
                name, label, seconds(median), seconds(figures["min"]), seconds(figures["max"]),
                size / median / 1048576, ratio_wc, ratio_base))
            if step == "LoadConvertPlace" and wc:
                time_ratio = median / wc
        if base:
            cells = [seconds(statistics.median(base[k])) if base.get(k) else "—"
                     for k in ("load_build", "first_paint", "expand_all", "delete")]
            baseline_rows.append("| %s | %s | %d |" % (
                name, " | ".join(cells), len(base.get("load_build", []))))
        with open(os.path.join(folder, "mem-%s.txt" % name)) as source:
            peak = int(source.read().split()[-1])
        base_peak = statistics.median(base["peak_rss_kb"]) if base.get("peak_rss_kb") else None
        memory.append("| %s | %s | %s | %.2f× | %s | %s |" % (
            name, mib(size / 1024), mib(peak), peak * 1024 / size,
            mib(base_peak) if base_peak else "—",
            "%.2f×" % (base_peak * 1024 / size) if base_peak else "—"))
        if time_ratio is not None:
            verdicts.append((name, size, time_ratio, peak * 1024 / size))

    largest = max(verdicts, key=lambda v: v[1]) if verdicts else None
    summary = []
    if largest:
        name, _, time_ratio, memory_ratio = largest
        summary.append("On %s: load + convert + place takes %.1f× the time of `wc -l` "
                       "(target: at most %g×, %s); the text path peaks at %.2f× the file's size "
                       "(target: under %g×, %s)." % (
                           name, time_ratio, TIME_TARGET,
                           "met" if time_ratio <= TIME_TARGET else "missed",
                           memory_ratio, MEMORY_TARGET,
                           "met" if memory_ratio < MEMORY_TARGET else "missed"))

    text = """# Benchmarks

How fast the viewer's text path is, and how much memory it takes, on generated INI files of
1, 10 and 100 MiB, next to `wc -l` on the same file and a naive Qt viewer.

## Running

    bench/run            # builds in Release, generates bench/data/ if missing, rewrites this file
    bench/run 1 10       # only some sizes (MiB)

`INIVIEW_BENCH_REPETITIONS` (default 5) and `INIVIEW_BENCH_BASELINE_RUNS` (default 3) set how
often each figure is measured; `INIVIEW_BENCH_DATA` moves the generated files elsewhere.
`bench/generate-ini.py` writes the files (seeded, so the same bytes every time): a section
every ~20 lines, keys with values of varied length, `;` and `#` comments, ~10%% blank lines,
indented lines and trailing blanks, Cyrillic in CP1251 and UTF-8, LF with some CR LF and a
few lone CR.

## What the figures mean

- **`wc -l`**: `wc -l FILE` started and waited for from the benchmark (process start
  included), from the page cache: the floor that reading a file line by line can reach.
- **load**: `TStringList::LoadFromFile`, reading and splitting the file into lines.
- **load + convert**: load, insert the file name as line 0, `BuildOutlineLines`.
- **load + convert + place**: the whole text path of choosing a file: the above, then
  `OutlineTree::Assign` and releasing the list. Compared with the baseline's load + build.
- **expand all**: `OutlineTree::ExpandAll` on the file item of a freshly placed tree.
  Compared with the baseline's `expandAll` up to the end of its repaint.
- **destroy**: deleting an expanded tree, which frees the text it shares. Compared with the
  baseline's `QTreeWidget::clear`.
- Times are wall clock, median and range over the repetitions; throughput is the file's size
  over the median. × `wc -l` and × baseline divide the median by theirs (below 1 is faster).
- **Peak RSS**: `/usr/bin/time -f %%M` around `tools/outline-dump FILE --summary`, which runs
  exactly the text path once (plus a count per level), so it is the whole process's peak.
  The baseline's is its own `getrusage` peak after load, show, expand and delete.
- The baseline (`bench/baseline/`) reads with `QFile::readLine`, trims with
  `QByteArray::trimmed`, decodes with `QString::fromLocal8Bit` and adds one `QTreeWidgetItem`
  per non-blank line under the current section, on the offscreen platform. It splits only at
  LF, so its tree differs slightly; it is a yardstick, not a reference.

## Results

Machine: %(machine)s. Repetitions: %(repetitions)s.

%(summary)s

%(timing)s

Baseline viewer (median of its runs):

%(baseline)s

Memory:

%(memory)s
""" % {
        "machine": machine(),
        "repetitions": repetitions,
        "summary": "\n".join(summary),
        "timing": "\n".join(timing),
        "baseline": "\n".join(baseline_rows) if len(baseline_rows) > 2 else "(not built)",
        "memory": "\n".join(memory),
    }
    with open(readme, "w") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
