#!/usr/bin/env python3
"""Writes the figures of one bench/run into bench/README.md, and nothing else.

    report.py RESULTS_DIR README

Each table goes between the marker lines <!-- figures:NAME --> and <!-- /figures:NAME --> of
README, replacing what stood there; the text around the markers is written by hand and never
touched, so a rerun cannot leave a stale sentence behind. A marker pair whose figures were
not measured gets "(not measured in this run)".

RESULTS_DIR holds:
  files.txt            the benchmarked files, one a line; repetitions.txt
  core-PIN.json        core_bench's JSON output, PIN being "all" (unpinned), "1", "2" or "4"
                       (CPUs it was pinned to with taskset)
  mem-FILE.txt         peak RSS in KiB of outline-dump on FILE (/usr/bin/time -f %M);
                       mem-empty.txt the same on an empty file: the process without the text
  baseline-KIND-FILE-N.txt   the lines baseline-viewer printed, KIND "widget" or "model"
  press.txt            press-bench's "step file ms" lines
  rss-shown-FILE.txt, rss-expanded-FILE.txt, rss-empty-window.txt   peak RSS in KiB
  processes.json, processes-file.txt, once-phases.txt   hyperfine's export and press-bench
                       --once's phases
  quick.txt            bench/quick's ratios, "key ratio" a line
  commit.txt           the commit measured, as `git describe` would not say it: "SHA" or
                       "SHA + uncommitted changes" (written here when missing)
"""

import json
import os
import platform
import re
import statistics
import subprocess
import sys

PINNINGS = (("all", "unpinned"), ("4", "4 CPUs"), ("2", "2 CPUs"), ("1", "1 CPU"))

CORE_STEPS = (
    ("WcLines", "`wc -l`", None),
    ("Floor", "floor", None),
    ("FloorHuge", "floor, huge pages", None),
    ("Load", "load", None),
    ("CompareAgain", "compare again (no lease)", None),
    ("LoadConvert", "load + convert", None),
    ("LoadConvertPlace", "load + convert + place", "load_build"),
    ("ExpandAll", "expand all", "expand_all"),
    ("Destroy", "destroy", "delete"),
)

YARDSTICKS = (("widget", "QTreeWidget"), ("model", "QStandardItemModel"))

BASELINE_STEPS = (
    ("load_build", "Load + build"),
    ("first_paint", "First paint"),
    ("expand_all", "Expand all"),
    ("end", "End"),
    ("home", "Home"),
    ("page_down", "Page Down"),
    ("scroll_middle", "Scroll"),
    ("collapse_all", "Collapse all"),
    ("delete", "Delete"),
)

# The viewer's steps on the real window, each with the yardsticks' figure it is compared
# with (a tuple is a sum of their steps).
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

# The goals, each a ratio: load + convert + place at most this many times the floor with huge
# pages, by the CPUs the process may use; the text path's peak at most this many times the file.
FLOOR_GOALS = (("all", 1.5), ("1", 3.0))
FLOOR_GOAL_FILES = ("sample-100M.ini", "sample-1024M.ini")
MEMORY_GOAL = 1.5
MEMORY_GOAL_FILES = ("sample-10M.ini", "sample-100M.ini", "sample-1024M.ini")
AHEAD_GOALS = (
    ("press_paint", 10.0), ("expand_all_at_once", 10.0), ("collapse_all", 10.0),
    ("frees_for_another", 10.0), ("end", 2.0), ("home", 2.0), ("page_down", 2.0),
    ("scroll_middle", 2.0),
)
AHEAD_FILE = "sample-100M.ini"

NOT_MEASURED = "(not measured in this run)"


def commit(folder):
    """The commit the figures come from; changes not committed beyond bench/README.md, which
    only this report writes, are said to be there."""
    known = read(folder, "commit.txt")
    if known:
        return known
    here = os.path.dirname(os.path.abspath(__file__))
    sha = subprocess.run(["git", "-C", here, "rev-parse", "HEAD"], capture_output=True,
                         text=True).stdout.strip() or "unknown"
    status = subprocess.run(["git", "-C", here, "status", "--porcelain", "--untracked-files=no"],
                            capture_output=True, text=True).stdout.splitlines()
    if any(not line.endswith("bench/README.md") for line in status):
        sha += " + uncommitted changes"
    return sha


def machine(folder):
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
    usable = len(os.sched_getaffinity(0))
    return ("%s; %d CPUs in the machine, %d in this run's affinity mask; %s RAM; Linux %s; %s; "
            "repetitions: %s.\ncommit: %s" % (model, os.cpu_count() or 0, usable, memory,
                                              platform.release(), compiler,
                                              read(folder, "repetitions.txt"), commit(folder)))


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path) as source:
        return source.read().strip()


def peak_kib(folder, name):
    text = read(folder, name)
    return int(text.split()[-1]) if text else None


def core_results(folder, pin):
    text = read(folder, "core-%s.json" % pin)
    if not text:
        return {}
    results = {}
    for entry in json.loads(text)["benchmarks"]:
        if entry.get("run_type") != "aggregate":
            continue
        step, name = entry["run_name"].split("/")[:2]
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
        results.setdefault((step, name), {})[entry["aggregate_name"]] = entry["real_time"] * scale
    return results


def baseline_results(folder, kind, name):
    """Medians over the runs of one yardstick on one file, by step (seconds; peak in KiB)."""
    runs = {}
    n = 0
    while True:
        text = read(folder, "baseline-%s-%s-%d.txt" % (kind, name, n))
        if text is None:
            break
        for line in text.splitlines():
            parts = line.split()
            if len(parts) == 2:
                runs.setdefault(parts[0], []).append(float(parts[1]))
        n += 1
    medians = {step: statistics.median(values) for step, values in runs.items()}
    medians["runs"] = n
    return medians


def press_results(folder):
    runs = {}
    for line in (read(folder, "press.txt") or "").splitlines():
        parts = line.split()
        if len(parts) == 3:
            runs.setdefault((parts[0], parts[1]), []).append(float(parts[2]) / 1e3)
    return runs


def seconds(value):
    if value is None:
        return "—"
    if value >= 1:
        return "%.2f s" % value
    if value >= 1e-3:
        return "%.1f ms" % (value * 1e3)
    return "%.0f µs" % (value * 1e6)


def mib(kib):
    return "%.1f MiB" % (kib / 1024) if kib else "—"


def ratio(value, by, digits=2):
    if not value or not by:
        return "—"
    return "%.*f×" % (digits, value / by)


def yardstick_figure(base, key):
    if key is None:
        return None
    keys = key if isinstance(key, tuple) else (key,)
    if not all(base.get(k) is not None for k in keys):
        return None
    return sum(base[k] for k in keys)


def table(header, rows):
    if not rows:
        return NOT_MEASURED
    align = ["---" if i < 2 else "---:" for i in range(len(header))]
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join(align) + "|"]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    folder, readme = sys.argv[1], sys.argv[2]
    files = [line for line in (read(folder, "files.txt") or "").splitlines() if line]
    names = [os.path.basename(path) for path in files]
    sizes = {os.path.basename(path): os.path.getsize(path) for path in files}
    core = {pin: core_results(folder, pin) for pin, _ in PINNINGS}
    bases = {(kind, name): baseline_results(folder, kind, name)
             for kind, _ in YARDSTICKS for name in names}
    goals = []

    def median(pin, step, name):
        return core[pin].get((step, name), {}).get("median")

    # The text core, unpinned, against both yardsticks of its own kind and both viewers.
    rows = []
    for name in names:
        wc, floor, huge = (median("all", s, name) for s in ("WcLines", "Floor", "FloorHuge"))
        for step, label, base_key in CORE_STEPS:
            figures = core["all"].get((step, name))
            if not figures:
                continue
            value = figures["median"]
            own = step in ("WcLines", "Floor", "FloorHuge")
            rows.append([name, label, seconds(value),
                         "%s – %s" % (seconds(figures["min"]), seconds(figures["max"])),
                         "—" if step == "WcLines" else ratio(value, wc),
                         "—" if own else ratio(value, floor),
                         "—" if own else ratio(value, huge)]
                        + [ratio(value, yardstick_figure(bases[(kind, name)], base_key))
                           for kind, _ in YARDSTICKS])
    core_table = table(["File", "Step", "Median", "Min – max", "× `wc -l`", "× floor",
                        "× floor, huge pages", "× QTreeWidget", "× QStandardItemModel"], rows)

    # The same steps by the CPUs the process may use.
    rows = []
    for name in names:
        for pin, pin_label in PINNINGS:
            floor = median(pin, "Floor", name)
            place = median(pin, "LoadConvertPlace", name)
            if not place:
                continue
            load = median(pin, "Load", name)
            rows.append([name, pin_label, seconds(floor), seconds(median(pin, "FloorHuge", name)),
                         seconds(load), ratio(load, floor), seconds(place), ratio(place, floor),
                         ratio(place, median(pin, "FloorHuge", name)),
                         ratio(place, median(pin, "WcLines", name))])
            huge = median(pin, "FloorHuge", name)
            for goal_pin, limit in FLOOR_GOALS:
                if goal_pin == pin and huge and name in FLOOR_GOAL_FILES:
                    goals.append(["load + convert + place ÷ floor with huge pages, %s, %s"
                                  % (name, pin_label), "%.3f×" % (place / huge),
                                  "at most %.1f×" % limit,
                                  "met" if place / huge <= limit else "missed"])
    pinning_table = table(["File", "CPUs", "Floor", "Floor, huge pages", "Load", "× floor",
                           "Load + convert + place", "× floor", "× floor, huge pages",
                           "× `wc -l`"], rows)

    # Reading in turn against reading in parts, and what that makes of the whole text path:
    # the path less its own load, plus either way of reading.
    rows = []
    for name in names:
        for pin, pin_label in PINNINGS:
            one, parts = median(pin, "ReadInTurn", name), median(pin, "ReadInParts", name)
            load, place = median(pin, "Load", name), median(pin, "LoadConvertPlace", name)
            if not (one and parts and load and place):
                continue
            rest = place - load
            rows.append([name, pin_label, seconds(one), seconds(parts), ratio(one, parts),
                         seconds(rest + one), seconds(rest + parts),
                         ratio(rest + one, rest + parts)])
    threads_table = table(["File", "CPUs", "Read in turn", "Read in parts", "In turn ÷ in parts",
                           "Whole path, in turn", "Whole path, in parts",
                           "In turn ÷ in parts"], rows)

    # Memory of the text path: the whole process, and the process less itself without a text.
    empty = peak_kib(folder, "mem-empty.txt")
    rows = []
    for name in names:
        peak = peak_kib(folder, "mem-%s.txt" % name)
        if not peak:
            continue
        size_kib = sizes[name] / 1024
        own = peak - empty if empty else None
        rows.append([name, mib(size_kib), mib(peak), ratio(peak, size_kib), mib(own),
                     ratio(own, size_kib)]
                    + [ratio(bases[(kind, name)].get("peak_rss_kb"), size_kib)
                       for kind, _ in YARDSTICKS])
        if own and name in MEMORY_GOAL_FILES:
            goals.append(["text path's own peak ÷ file size, %s" % name,
                          "%.3f×" % (own / size_kib), "at most %.1f×" % MEMORY_GOAL,
                          "met" if own / size_kib <= MEMORY_GOAL else "missed"])
            goals.append(["whole process's peak ÷ file size, %s" % name,
                          "%.3f×" % (peak / size_kib), "at most %.1f×" % MEMORY_GOAL,
                          "met" if peak / size_kib <= MEMORY_GOAL else "missed"])
    memory_table = table(["File", "Size", "Peak RSS", "× size", "Less the process alone",
                          "× size", "QTreeWidget × size", "QStandardItemModel × size"], rows)

    # The yardstick viewers on their own.
    rows = []
    for name in names:
        for kind, label in YARDSTICKS:
            base = bases[(kind, name)]
            if not base["runs"]:
                continue
            rows.append([name, label] + [seconds(base.get(k)) for k, _ in BASELINE_STEPS]
                        + [mib(base.get("peak_rss_kb")), str(base["runs"])])
    baseline_table = table(["File", "Yardstick"] + [label for _, label in BASELINE_STEPS]
                           + ["Peak RSS", "Runs"], rows)

    # The viewer as a user meets it, against both yardsticks and the better of them.
    press = press_results(folder)
    first = names[0] if names else None
    for name in names:
        after = press.get(("press_small_after", name))
        alone = press.get(("press_paint", first))
        if after and alone:
            alone = statistics.median(alone)
            press[("frees_for_another", name)] = [max(0.0, t - alone) for t in after]
    rows = []
    for name in names:
        wc = median("all", "WcLines", name)
        for step, label, base_key in PRESS_STEPS:
            values = press.get((step, name))
            if not values:
                continue
            value = statistics.median(values)
            theirs = [yardstick_figure(bases[(kind, name)], base_key) for kind, _ in YARDSTICKS]
            known = [t for t in theirs if t]
            better = min(known) if known else None
            rows.append([name, label, seconds(value),
                         "%s – %s" % (seconds(min(values)), seconds(max(values))),
                         ratio(value, wc)] + [ratio(t, value, 1) for t in theirs]
                        + [ratio(better, value, 1)])
            for goal_step, least in AHEAD_GOALS:
                if goal_step == step and name == AHEAD_FILE and better:
                    goals.append(["better yardstick ÷ viewer, %s, %s" % (label, name),
                                  "%.1f×" % (better / value), "at least %.0f×" % least,
                                  "met" if better / value >= least else "missed"])
    press_table = table(["File", "Step", "Median", "Min – max", "× `wc -l`",
                         "QTreeWidget ÷ this", "QStandardItemModel ÷ this",
                         "Better yardstick ÷ this"], rows)

    # Peak memory of the whole viewer.
    rows = []
    empty_window = peak_kib(folder, "rss-empty-window.txt")
    if empty_window:
        rows.append(["empty Qt window", "—", mib(empty_window), "—", "—", "—"])
    for name in names:
        shown = peak_kib(folder, "rss-shown-%s.txt" % name)
        if not shown:
            continue
        expanded = peak_kib(folder, "rss-expanded-%s.txt" % name)
        base = [bases[(kind, name)].get("peak_rss_kb") for kind, _ in YARDSTICKS]
        known = [b for b in base if b]
        rows.append([name, mib(sizes[name] / 1024), mib(shown), ratio(shown, sizes[name] / 1024),
                     mib(expanded), ratio(min(known), expanded, 1) if known and expanded
                     else "—"])
    viewer_memory_table = table(["File", "Size", "Shown", "× size", "Expanded whole",
                                 "Smaller yardstick ÷ this (expanded)"], rows)

    # Whole processes.
    rows = []
    runs_text = read(folder, "processes.json")
    if runs_text:
        runs = {r["command"]: r for r in json.loads(runs_text)["results"]}
        process_file = read(folder, "processes-file.txt")
        empty_run = runs.get("empty-window", {}).get("median")
        yardstick_run = runs.get("yardstick", {}).get("median")
        labels = (("empty-window", "empty Qt window: start, first paint, exit"),
                  ("text-window", "the same with one line of text"),
                  ("yardstick", "button, label and QTreeView: start, first paint, exit"),
                  ("viewer", "viewer: start, one press with %s, first paint, exit" % process_file),
                  ("baseline", "QTreeWidget: start, load %s, first paint, exit" % process_file),
                  ("model", "QStandardItemModel: start, load %s, first paint, exit"
                   % process_file))
        for key, label in labels:
            run = runs.get(key)
            if run:
                rows.append([label, seconds(run["median"]),
                             "%s – %s" % (seconds(run["min"]), seconds(run["max"])),
                             ratio(run["median"], empty_run),
                             ratio(run["median"], yardstick_run)])
    phase_runs = {}
    for line in (read(folder, "once-phases.txt") or "").splitlines():
        parts = line.split()
        if len(parts) == 2:
            phase_runs.setdefault(parts[0], []).append(float(parts[1]) / 1e3)
    for phase, label in (("start_up", "inside the viewer: the window shown"),
                         ("dialog_up", "inside the viewer: the file dialog up"),
                         ("painted", "inside the viewer: first paint after the press")):
        if phase_runs.get(phase):
            values = phase_runs[phase]
            rows.append([label + " (from main(), %d runs)" % len(values),
                         seconds(statistics.median(values)),
                         "%s – %s" % (seconds(min(values)), seconds(max(values))), "—", "—"])
    process_table = table(["Program", "Median", "Min – max", "× empty window", "× yardstick"],
                          rows)

    # The quick benchmark, which CI runs again and compares with these ratios.
    labels = {"text_path": "text path: load + convert + place ÷ `wc -l`",
              "press": "press to first paint, on the window ÷ `wc -l`",
              "find": "F3 to a match at the end, collapsed ÷ `wc -l`"}
    rows = []
    for line in (read(folder, "quick.txt") or "").splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] in labels:
            rows.append(["`%s`" % parts[0], labels[parts[0]], "%.2f×" % float(parts[1])])
    quick_table = table(["Key", "Figure", "Ratio"], rows)

    blocks = {
        "machine": machine(folder),
        "quick": quick_table,
        "core": core_table,
        "pinning": pinning_table,
        "threads": threads_table,
        "memory": memory_table,
        "baseline": baseline_table,
        "press": press_table,
        "viewer-memory": viewer_memory_table,
        "processes": process_table,
        "goals": table(["Goal", "Figure", "Limit", "Verdict"], goals),
    }
    with open(readme) as source:
        text = source.read()
    for name, figures in blocks.items():
        pattern = re.compile(r"(<!-- figures:%s -->\n).*?(<!-- /figures:%s -->)"
                             % (re.escape(name), re.escape(name)), re.S)
        if not pattern.search(text):
            sys.exit("report.py: %s has no markers for %s" % (readme, name))
        text = pattern.sub(lambda m: m.group(1) + figures + "\n" + m.group(2), text)
    with open(readme, "w") as target:
        target.write(text)


if __name__ == "__main__":
    main()
