#!/usr/bin/env python3
"""Turns the results of one bench/run into bench/README.md.

    report.py RESULTS_DIR README

RESULTS_DIR holds core.json (core_bench's JSON output), files.txt (one benchmarked file a
line), repetitions.txt, mem-<file>.txt (peak RSS in KiB of the text path, from /usr/bin/time -f %M),
baseline-<file>-<n>.txt (the lines printed by baseline-viewer, one file per run), and when the
Qt part was built: press.txt (press-bench's "step file ms" lines), rss-shown-<file>.txt and
rss-expanded-<file>.txt (the viewer's peak RSS in KiB), processes.json (hyperfine's export),
processes-file.txt and once-phases.txt (press-bench --once's phases).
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

# The viewer's steps on the real window, each with its label and the baseline figure it is
# compared with (a tuple is a sum of baseline steps).
PRESS_STEPS = (
    ("press_paint", "press to first paint", ("load_build", "first_paint")),
    ("first_paint", "first paint after assigning", "first_paint"),
    ("expand_all_at_once", "\"*\" on the file item at once + repaint", "expand_all"),
    ("collapse_all", "\"-\" on it (collapse all) + repaint", "collapse_all"),
    ("measured_ahead", "widths measured ahead (idle, input served)", None),
    ("expand_all", "\"*\" on the file item, measured + repaint", "expand_all"),
    ("end", "End + repaint", "end"),
    ("home", "Home + repaint", "home"),
    ("page_down", "Page Down + repaint", "page_down"),
    ("scroll_middle", "scroll to the middle row + repaint", "scroll_middle"),
    ("collapse_all_expanded", "collapse all, measured + repaint", "collapse_all"),
    ("frees_for_another", "freeing it for another file", "delete"),
    ("close", "closing the window (outline expanded)", "delete"),
)
STAR_TARGET_MS = 75.0
FREE_TARGET_MS = 50.0
PAINT_SPREAD_MS = 3.0
START_TARGET = 1.2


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


def press_results(folder):
    runs = {}
    path = os.path.join(folder, "press.txt")
    if not os.path.exists(path):
        return runs
    with open(path) as source:
        for line in source:
            parts = line.split()
            if len(parts) == 3:
                runs.setdefault((parts[0], parts[1]), []).append(float(parts[2]) / 1e3)
    return runs


def peak_kib(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as source:
        return int(source.read().split()[-1])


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

    press = press_results(folder)
    viewer = ["| File | Step | Median | Min – max | × `wc -l` | Baseline | Baseline ÷ this |",
              "|---|---|---:|---:|---:|---:|---:|"]
    viewer_memory = ["| File | Size | Shown | × size | Limit (30 MiB + 2.5× size) | Expanded whole "
                     "| Baseline expanded | Baseline ÷ this (expanded) |",
                     "|---|---:|---:|---:|---:|---:|---:|---:|"]
    empty_peak = peak_kib(folder, "rss-empty-window.txt")
    if empty_peak:
        viewer_memory.append("| empty Qt window | — | %s | — | — | — | — | — |" % mib(empty_peak))
    medians = {}
    first_name = os.path.basename(files[0]) if files else None
    for path in files:
        name = os.path.basename(path)
        size = os.path.getsize(path)
        base = baseline_results(folder, name)
        wc = core.get(("WcLines", name), {}).get("median")
        if press.get(("press_small_after", name)) and press.get(("press_paint", first_name)):
            # The press of the small file after this one, less that press on its own.
            alone = statistics.median(press[("press_paint", first_name)])
            press[("frees_for_another", name)] = [
                max(0.0, t - alone) for t in press[("press_small_after", name)]]
        for step, label, base_key in PRESS_STEPS:
            times = press.get((step, name))
            if not times:
                continue
            median = statistics.median(times)
            medians[(step, name)] = median
            base_median = None
            keys = base_key if isinstance(base_key, tuple) else (base_key,) if base_key else ()
            if keys and all(base.get(k) for k in keys):
                base_median = statistics.median([sum(v) for v in zip(*(base[k] for k in keys))])
            viewer.append("| %s | %s | %s | %s – %s | %s | %s | %s |" % (
                name, label, seconds(median), seconds(min(times)), seconds(max(times)),
                "%.2f×" % (median / wc) if wc else "—",
                seconds(base_median) if base_median else "—",
                "%.0f×" % (base_median / median) if base_median and median > 0 else "—"))
        shown = peak_kib(folder, "rss-shown-%s.txt" % name)
        expanded = peak_kib(folder, "rss-expanded-%s.txt" % name)
        base_peak = statistics.median(base["peak_rss_kb"]) if base.get("peak_rss_kb") else None
        if shown:
            limit = 30 * 1024 + 2.5 * size / 1024
            medians[("rss", name)] = (max(shown, expanded or 0), limit)
            viewer_memory.append("| %s | %s | %s | %.2f× | %s | %s | %s | %s |" % (
                name, mib(size / 1024), mib(shown), shown * 1024 / size, mib(limit),
                mib(expanded) if expanded else "—", mib(base_peak) if base_peak else "—",
                "%.1f×" % (base_peak / expanded) if base_peak and expanded else "—"))

    processes = []
    process_file = None
    if os.path.exists(os.path.join(folder, "processes.json")):
        with open(os.path.join(folder, "processes.json")) as source:
            runs = {r["command"]: r for r in json.load(source)["results"]}
        with open(os.path.join(folder, "processes-file.txt")) as source:
            process_file = source.read().strip()
        empty = runs.get("empty-window", {}).get("median")
        processes = ["| Program | Median | Min – max | × empty window | Baseline ÷ this |",
                     "|---|---:|---:|---:|---:|"]
        labels = (("empty-window", "empty Qt window: start, first paint, exit"),
                  ("text-window", "the same with one line of text"),
                  ("viewer", "viewer: start, one press with %s, first paint, exit" % process_file),
                  ("baseline", "baseline: start, load %s, first paint, exit" % process_file))
        base_whole = runs.get("baseline", {}).get("median")
        for key, label in labels:
            run = runs.get(key)
            if not run:
                continue
            medians[("process", key)] = run["median"]
            processes.append("| %s | %s | %s – %s | %s | %s |" % (
                label, seconds(run["median"]), seconds(run["min"]), seconds(run["max"]),
                "%.2f×" % (run["median"] / empty) if empty else "—",
                "%.1f×" % (base_whole / run["median"]) if base_whole and key == "viewer"
                else "—"))
    # One line per phase and run; the median of each phase over the runs.
    phase_runs = {}
    if os.path.exists(os.path.join(folder, "once-phases.txt")):
        with open(os.path.join(folder, "once-phases.txt")) as source:
            for line in source:
                parts = line.split()
                if len(parts) == 2:
                    phase_runs.setdefault(parts[0], []).append(float(parts[1]) / 1e3)
    phases = {name: statistics.median(values) for name, values in phase_runs.items()}

    goals = []
    names = [os.path.basename(p) for p in files]
    biggest = max(files, key=os.path.getsize) if files else None
    big = os.path.basename(biggest) if biggest else None
    wc_big = core.get(("WcLines", big), {}).get("median") if big else None
    empty = medians.get(("process", "empty-window"))

    def verdict(ok):
        return "met" if ok else "missed"

    if big and (("press_paint", big) in medians) and wc_big and empty:
        limit = empty + TIME_TARGET * wc_big
        value = medians[("press_paint", big)]
        goals.append("- The whole press on %s: %s; limit an empty window's start plus %g× `wc -l` "
                     "= %s + %g × %s = %s: %s." % (
                         big, seconds(value), TIME_TARGET, seconds(empty), TIME_TARGET,
                         seconds(wc_big), seconds(limit), verdict(value <= limit)))
    viewer_whole = medians.get(("process", "viewer"))
    if viewer_whole and empty:
        line = ("- Start-up plus one press on %s, whole process: %s, %.2f× an empty window's "
                "%s (limit %g×): %s." % (process_file, seconds(viewer_whole),
                                         viewer_whole / empty, seconds(empty), START_TARGET,
                                         verdict(viewer_whole <= START_TARGET * empty)))
        text_window = medians.get(("process", "text-window"))
        if text_window:
            line += (" A window with one line of text alone takes %s (%.2f×): the first text "
                     "loads the font configuration and a font, which an empty window never does."
                     % (seconds(text_window), text_window / empty))
        if phases:
            line += (" Inside it (medians of %d runs): the window shown at %s, the file dialog "
                     "up at %s, the first paint after the press at %s from the start of main()." % (
                         len(phase_runs.get("painted", [])),
                         seconds(phases.get("start_up", 0)), seconds(phases.get("dialog_up", 0)),
                         seconds(phases.get("painted", 0))))
        goals.append(line)
    paints = [medians[("first_paint", n)] for n in names if ("first_paint", n) in medians]
    if len(paints) > 1:
        spread = (max(paints) - min(paints)) * 1e3
        goals.append("- First paint after assigning: %s on the files from smallest to largest; "
                     "spread %.1f ms (limit %g ms): %s." % (
                         ", ".join(seconds(p) for p in paints), spread, PAINT_SPREAD_MS,
                         verdict(spread <= PAINT_SPREAD_MS)))
    if big and ("rss", big) in medians:
        peak, limit = medians[("rss", big)]
        goals.append("- Peak memory with %s shown (and expanded whole): %s, limit %s: %s." % (
            big, mib(peak), mib(limit), verdict(peak <= limit)))
    step_labels = {step: label for step, label, _ in PRESS_STEPS}
    for step in ("expand_all_at_once", "expand_all"):
        if big and (step, big) in medians:
            value = medians[(step, big)] * 1e3
            goals.append("- %s on %s: %.1f ms (limit %g ms): %s." % (
                step_labels[step].capitalize(), big, value,
                STAR_TARGET_MS, verdict(value <= STAR_TARGET_MS)))
    for step in ("end", "home", "page_down", "scroll_middle"):
        values = [medians[(step, n)] for n in names if (step, n) in medians]
        if len(values) > 1:
            goals.append("- %s: %s from smallest to largest file: %s." % (
                step_labels[step], ", ".join(
                    seconds(v) for v in values),
                "constant" if max(values) - min(values) <= PAINT_SPREAD_MS / 1e3
                else "not constant"))
    for step in ("frees_for_another", "close"):
        if big and (step, big) in medians:
            value = medians[(step, big)] * 1e3
            goals.append("- %s of %s: %.1f ms (limit %g ms): %s." % (
                step_labels[step].capitalize(), big, value,
                FREE_TARGET_MS, verdict(value <= FREE_TARGET_MS)))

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
often each figure is measured (`INIVIEW_BENCH_BASELINE_RUNS=1 INIVIEW_BENCH_REPETITIONS=3` for a
quicker run: the baseline's End alone takes over a minute on the 100 MiB file);
`INIVIEW_BENCH_DATA` moves the generated files elsewhere. Whole processes are timed with
hyperfine (installed by `scripts/setup`).
`bench/generate-ini.py` writes the files (seeded, so the same bytes every time): a section
every ~20 lines, keys with values of varied length, `;` and `#` comments, ~10%% blank lines,
indented lines and trailing blanks, Cyrillic in CP1251 and UTF-8, LF with some CR LF and a
few lone CR.

## What the figures mean

- **`wc -l`**: `wc -l FILE` started and waited for from the benchmark (process start
  included), from the page cache: the floor that reading a file line by line can reach.
- **load**: `TStringList::LoadFromFile`, reading and splitting the file into lines (a file of
  8 MiB or more in stretches of at least 4 MiB, each read and split by a thread of its own).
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
- **The viewer as a user meets it** (`bench/press/press-bench`, on the real main window, offscreen):
  *press to first paint* runs from Enter in the file dialog through load, convert and assign
  to the end of the window's first paint; then on the outline, each up to the end of the
  window's repaint: "*" on the file item at once (before the widths are measured ahead, so its
  rows are counted a moment later), "-" on it, the wait while the widths are measured ahead in
  idle slices of a few ms, "*" again, End, Home, Page Down, a scroll to the middle row, "-".
  *Freeing it for another file* is the press of the smallest file right after the expanded
  outline of this one, less that press on its own; *closing* runs from `close()` to the end of
  the outline's destruction. The baseline's counterparts: load + build + first paint,
  `expandAll`, `collapseAll`, the same keys and scroll (each up to its repaint) and `clear`.
  *Baseline ÷ this* is how many times faster the viewer is (above 1 is faster).
- **Whole processes** (hyperfine, `-N`, offscreen): an empty Qt window (`bench/empty/`: a
  `QApplication`, one widget shown, exit after its first paint), the viewer started by
  `press-bench --once FILE` (main window, the dialog, one press, first paint, exit) and the
  baseline with `--show`.
- **Viewer peak RSS**: `/usr/bin/time -f %%M` around `press-bench --once FILE`, the whole
  program with the file shown, and with `--expand`, after "*" on the file item.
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

Memory of the text path:

%(memory)s

### The viewer as a user meets it

%(goals)s

%(viewer)s

Whole processes:

%(processes)s

Peak memory of the whole viewer:

%(viewer_memory)s

Where a figure misses its goal, the time or memory is outside the outline. The start-up is
mostly text: an empty window never loads a font, while the first text of any window reads the
font configuration and loads a font (the window with one line of text shows what that costs),
and the main window has three fonts of its own (11 and 13 pixels, one bold); the rest is the
second window of the file dialog and the file itself. A key's repaint of a millisecond or two is
mostly the toolkit's painting, so on the small file, where the baseline's own repaint is as
quick, no 20× is to be had. The memory floor is the toolkit's, the empty window's row shows it,
and on the big file the text itself (held once, with a record per line and a node per item) is
most of the rest. Against the baseline's peak the viewer cannot be 20× lower while it holds the
file's bytes: the baseline itself is near 17× the file's size.
""" % {
        "machine": machine(),
        "repetitions": repetitions,
        "summary": "\n".join(summary),
        "timing": "\n".join(timing),
        "baseline": "\n".join(baseline_rows) if len(baseline_rows) > 2 else "(not built)",
        "memory": "\n".join(memory),
        "goals": "\n".join(goals) if goals else "(not measured)",
        "viewer": "\n".join(viewer) if len(viewer) > 2 else "(not built)",
        "processes": "\n".join(processes) if processes else "(not measured)",
        "viewer_memory": "\n".join(viewer_memory) if len(viewer_memory) > 2
        else "(not measured)",
    }
    with open(readme, "w") as out:
        out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
