#!/usr/bin/env python3
"""Writes the figures of one bench/run into bench/README.md, and nothing else.

    report.py RESULTS_DIR README

Each table goes between the marker lines <!-- figures:NAME --> and <!-- /figures:NAME --> of
README, replacing what stood there; the text around the markers is written by hand and never
touched, so a rerun cannot leave a stale sentence behind. A marker pair whose figures were
not measured gets "(not measured in this run)".

RESULTS_DIR holds files.txt (the benchmarked files, one a line), repetitions.txt, commit.txt
(the commit measured: "SHA" or "SHA + uncommitted changes"; found from git when missing) and
one folder per round, round-1, round-2, ... (or, from an older run, the round's files at its
top), each holding:
  loadavg-start.txt, loadavg-end.txt   /proc/loadavg's three averages at the round's ends
  core-PIN.json        core_bench's JSON output, PIN being "all" (unpinned), "1", "2" or "4"
                       (CPUs it was pinned to with taskset, from CPU 0 up)
  mem-FILE.txt         peak RSS in KiB of outline-dump on FILE (/usr/bin/time -f %M);
                       mem-empty.txt the same on an empty file: the process without the text
  baseline-KIND-FILE-N.txt   the lines baseline-viewer printed, KIND "widget" or "model"
  press.txt            press-bench's "step file ms" lines
  reload-PIN-FILE.txt  press-bench --once --reload's "press_ms N" and "reload_ms N" lines
  rss-shown-FILE.txt, rss-expanded-FILE.txt, rss-empty-window.txt   peak RSS in KiB
  processes.json, processes-file.txt, once-phases.txt   hyperfine's export and press-bench
                       --once's phases
  quick.txt            bench/quick's ratios, "key ratio" a line

Every figure is taken in each round; a time is the median of the rounds' medians (its range
over every repetition of every round), and a ratio the median of the rounds' own ratios, each
of a figure to a yardstick of the same round, followed by its range over the rounds.
"""

import json
import os
import platform
import re
import statistics
import subprocess
import sys

PINNINGS = (("all", "unpinned"), ("4", "4 CPUs"), ("2", "2 CPUs"), ("1", "1 CPU"))
FLOORS = ("WcLines", "Floor", "FloorHuge", "FloorParallel")

CORE_STEPS = (
    ("WcLines", "`wc -l`", None),
    ("Floor", "floor", None),
    ("FloorHuge", "floor, huge pages", None),
    ("FloorParallel", "floor, parallel", None),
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

# The goals, each a ratio: load + convert + place at most this many times a floor, by the CPUs
# the process may use; the text path's peak at most this many times the file; F5 at most this
# many times the press.
FLOOR_GOALS = (
    ("FloorHuge", "all", 1.5, ("sample-100M.ini", "sample-1024M.ini")),
    ("FloorHuge", "2", 2.0, ("sample-100M.ini", "sample-1024M.ini")),
    ("FloorHuge", "1", 3.0, ("sample-100M.ini", "sample-1024M.ini")),
    ("FloorParallel", "all", 3.0, ("sample-1024M.ini",)),
)
FLOOR_NAMES = {"FloorHuge": "floor with huge pages", "FloorParallel": "parallel floor"}
MEMORY_GOALS = (("sample-10M.ini", 1.5), ("sample-100M.ini", 1.4), ("sample-1024M.ini", 1.4))
RELOAD_GOAL = 1.1
RELOAD_GOAL_FILE = "sample-100M.ini"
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


def machine(folder, rounds):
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
    loads = []
    for number, round_folder in enumerate(rounds, 1):
        start, end = read(round_folder, "loadavg-start.txt"), read(round_folder, "loadavg-end.txt")
        if start or end:
            loads.append("round %d %s to %s" % (number, start or "?", end or "?"))
    return ("%s; %d CPUs in the machine, %d in this run's affinity mask; %s RAM; Linux %s; %s; "
            "repetitions: %s; rounds: %d.\ncommit: %s\nload average (1, 5 and 15 minutes) at "
            "each round's start and end: %s" % (
                model, os.cpu_count() or 0, usable, memory, platform.release(), compiler,
                read(folder, "repetitions.txt"), len(rounds), commit(folder),
                "; ".join(loads) or "not recorded"))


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


def reload_results(folder, pin, name):
    """The medians of the press and of F5 over the runs of one round, in seconds."""
    runs = {}
    for line in (read(folder, "reload-%s-%s.txt" % (pin, name)) or "").splitlines():
        parts = line.split()
        if len(parts) == 2:
            runs.setdefault(parts[0], []).append(float(parts[1]) / 1e3)
    if not runs.get("press_ms") or not runs.get("reload_ms"):
        return None
    return statistics.median(runs["press_ms"]), statistics.median(runs["reload_ms"])


def known(values):
    return [v for v in values if v is not None]


def middle(values):
    """The median of the rounds' figures that were measured, or None."""
    values = known(values)
    return statistics.median(values) if values else None


def seconds(value):
    if isinstance(value, list):
        value = middle(value)
    if value is None:
        return "—"
    if value >= 1:
        return "%.2f s" % value
    if value >= 1e-3:
        return "%.1f ms" % (value * 1e3)
    return "%.0f µs" % (value * 1e6)


def mib(kib):
    if isinstance(kib, list):
        kib = middle(kib)
    return "%.1f MiB" % (kib / 1024) if kib else "—"


def ratios_of(value, by):
    """The rounds' own ratios of `value` to `by` (lists by round, or one figure for all)."""
    count = max(len(x) if isinstance(x, list) else 1 for x in (value, by))
    values = value if isinstance(value, list) else [value] * count
    bys = by if isinstance(by, list) else [by] * count
    return [v / b for v, b in zip(values, bys) if v and b]


def ratio(value, by, digits=2):
    """The median of the rounds' ratios, and their range when there are several."""
    found = ratios_of(value, by)
    if not found:
        return "—"
    text = "%.*f×" % (digits, statistics.median(found))
    if len(found) > 1:
        text += " (%.*f – %.*f)" % (digits, min(found), digits, max(found))
    return text


def spread(values):
    return "%s – %s" % (seconds(min(known(values), default=None)),
                        seconds(max(known(values), default=None)))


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


def goal(text, found, limit, at_most, digits=3):
    """A goal's row: the median of the rounds' ratios, their range, the limit, the verdict."""
    if not found:
        return None
    value = statistics.median(found)
    met = value <= limit if at_most else value >= limit
    return [text, "%.*f×" % (digits, value),
            "%.*f× – %.*f×" % (digits, min(found), digits, max(found)),
            "%s %.1f×" % ("at most" if at_most else "at least", limit), "met" if met else "missed"]


def round_folders(folder):
    rounds = []
    while os.path.isdir(os.path.join(folder, "round-%d" % (len(rounds) + 1))):
        rounds.append(os.path.join(folder, "round-%d" % (len(rounds) + 1)))
    return rounds or [folder]


def main():
    folder, readme = sys.argv[1], sys.argv[2]
    rounds = round_folders(folder)
    files = [line for line in (read(folder, "files.txt") or "").splitlines() if line]
    names = [os.path.basename(path) for path in files]
    sizes = {os.path.basename(path): os.path.getsize(path) for path in files}
    core = [{pin: core_results(r, pin) for pin, _ in PINNINGS} for r in rounds]
    bases = [{(kind, name): baseline_results(r, kind, name)
              for kind, _ in YARDSTICKS for name in names} for r in rounds]
    goals = []

    def median(pin, step, name):
        """The step's median in each round."""
        return [c[pin].get((step, name), {}).get("median") for c in core]

    def extreme(pin, step, name, which):
        return [c[pin].get((step, name), {}).get(which) for c in core]

    def yardstick(kind, name, key):
        return [yardstick_figure(b[(kind, name)], key) for b in bases]

    # The yardsticks' own times in each round, beside the load average.
    rows = []
    for name in names:
        for pin, pin_label in (("all", "unpinned"), ("2", "2 CPUs")):
            for number, c in enumerate(core, 1):
                figures = [c[pin].get((step, name), {}).get("median") for step in FLOORS]
                if not any(figures):
                    continue
                start = read(rounds[number - 1], "loadavg-start.txt") or "?"
                rows.append([name, pin_label, str(number), start.split()[0]]
                            + [seconds(f) for f in figures])
    yardsticks_table = table(["File", "CPUs", "Round", "Load average at its start", "`wc -l`",
                              "Floor", "Floor, huge pages", "Floor, parallel"], rows)

    # The text core, unpinned, against both yardsticks of its own kind and both viewers.
    rows = []
    for name in names:
        wc, floor, huge, parallel = (median("all", s, name) for s in FLOORS)
        for step, label, base_key in CORE_STEPS:
            value = median("all", step, name)
            if not known(value):
                continue
            own = step in FLOORS
            rows.append([name, label, seconds(value),
                         "%s – %s" % (seconds(min(known(extreme("all", step, name, "min")))),
                                      seconds(max(known(extreme("all", step, name, "max"))))),
                         "—" if step == "WcLines" else ratio(value, wc),
                         "—" if own else ratio(value, floor),
                         "—" if own else ratio(value, huge),
                         "—" if own else ratio(value, parallel)]
                        + [ratio(value, yardstick(kind, name, base_key))
                           for kind, _ in YARDSTICKS])
    core_table = table(["File", "Step", "Median", "Min – max", "× `wc -l`", "× floor",
                        "× floor, huge pages", "× floor, parallel", "× QTreeWidget",
                        "× QStandardItemModel"], rows)

    # The same steps by the CPUs the process may use.
    rows = []
    for name in names:
        for pin, pin_label in PINNINGS:
            place = median(pin, "LoadConvertPlace", name)
            if not known(place):
                continue
            floor, huge, parallel = (median(pin, s, name) for s in FLOORS[1:])
            load = median(pin, "Load", name)
            rows.append([name, pin_label, seconds(floor), seconds(huge), seconds(parallel),
                         seconds(load), ratio(load, floor), seconds(place), ratio(place, floor),
                         ratio(place, huge), ratio(place, parallel),
                         ratio(place, median(pin, "WcLines", name))])
            for floor_step, goal_pin, limit, goal_files in FLOOR_GOALS:
                if goal_pin == pin and name in goal_files:
                    row = goal("load + convert + place ÷ %s, %s, %s"
                               % (FLOOR_NAMES[floor_step], name, pin_label),
                               ratios_of(place, median(pin, floor_step, name)), limit, True)
                    if row:
                        goals.append(row)
    pinning_table = table(["File", "CPUs", "Floor", "Floor, huge pages", "Floor, parallel",
                           "Load", "× floor", "Load + convert + place", "× floor",
                           "× floor, huge pages", "× floor, parallel", "× `wc -l`"], rows)

    # Reading in turn against reading in parts, and what that makes of the whole text path:
    # the path less its own load, plus either way of reading.
    rows = []
    for name in names:
        for pin, pin_label in PINNINGS:
            one, parts = median(pin, "ReadInTurn", name), median(pin, "ReadInParts", name)
            load, place = median(pin, "Load", name), median(pin, "LoadConvertPlace", name)
            whole_one = [p - l + o if p and l and o else None for p, l, o in zip(place, load, one)]
            whole_parts = [p - l + o if p and l and o else None
                           for p, l, o in zip(place, load, parts)]
            if not (known(whole_one) and known(whole_parts)):
                continue
            rows.append([name, pin_label, seconds(one), seconds(parts), ratio(one, parts),
                         seconds(whole_one), seconds(whole_parts), ratio(whole_one, whole_parts)])
    threads_table = table(["File", "CPUs", "Read in turn", "Read in parts", "In turn ÷ in parts",
                           "Whole path, in turn", "Whole path, in parts",
                           "In turn ÷ in parts"], rows)

    # Memory of the text path: the whole process, and the process less itself without a text.
    empty = [peak_kib(r, "mem-empty.txt") for r in rounds]
    rows = []
    for name in names:
        peak = [peak_kib(r, "mem-%s.txt" % name) for r in rounds]
        if not known(peak):
            continue
        size_kib = sizes[name] / 1024
        own = [p - e if p and e else None for p, e in zip(peak, empty)]
        rows.append([name, mib(size_kib), mib(peak), ratio(peak, size_kib), mib(own),
                     ratio(own, size_kib)]
                    + [ratio([b[(kind, name)].get("peak_rss_kb") for b in bases], size_kib)
                       for kind, _ in YARDSTICKS])
        for goal_file, limit in MEMORY_GOALS:
            if name == goal_file:
                for what, figure in (("text path's own", own), ("whole process's", peak)):
                    row = goal("%s peak ÷ file size, %s" % (what, name),
                               ratios_of(figure, size_kib), limit, True)
                    if row:
                        goals.append(row)
    memory_table = table(["File", "Size", "Peak RSS", "× size", "Less the process alone",
                          "× size", "QTreeWidget × size", "QStandardItemModel × size"], rows)

    # The yardstick viewers on their own.
    rows = []
    for name in names:
        for kind, label in YARDSTICKS:
            runs = sum(b[(kind, name)]["runs"] for b in bases)
            if not runs:
                continue
            rows.append([name, label]
                        + [seconds([b[(kind, name)].get(k) for b in bases])
                           for k, _ in BASELINE_STEPS]
                        + [mib([b[(kind, name)].get("peak_rss_kb") for b in bases]), str(runs)])
    baseline_table = table(["File", "Yardstick"] + [label for _, label in BASELINE_STEPS]
                           + ["Peak RSS", "Runs"], rows)

    # The viewer as a user meets it, against both yardsticks and the better of them.
    presses = [press_results(r) for r in rounds]
    first = names[0] if names else None
    for press in presses:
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
            values = [press.get((step, name)) for press in presses]
            if not any(values):
                continue
            value = [statistics.median(v) if v else None for v in values]
            every = [t for v in values if v for t in v]
            theirs = [yardstick(kind, name, base_key) for kind, _ in YARDSTICKS]
            better = [min(known(pair), default=None) for pair in zip(*theirs)]
            rows.append([name, label, seconds(value),
                         "%s – %s" % (seconds(min(every)), seconds(max(every))),
                         ratio(value, wc)] + [ratio(t, value, 1) for t in theirs]
                        + [ratio(better, value, 1)])
            for goal_step, least in AHEAD_GOALS:
                if goal_step == step and name == AHEAD_FILE:
                    row = goal("better yardstick ÷ viewer, %s, %s" % (label, name),
                               ratios_of(better, value), least, False, 1)
                    if row:
                        goals.append(row)
    press_table = table(["File", "Step", "Median", "Min – max", "× `wc -l`",
                         "QTreeWidget ÷ this", "QStandardItemModel ÷ this",
                         "Better yardstick ÷ this"], rows)

    # F5 on the collapsed outline, against the press that showed it, in the same process.
    rows = []
    for name in names:
        for pin, pin_label in (("all", "unpinned"), ("2", "2 CPUs")):
            found = [reload_results(r, pin, name) for r in rounds]
            if not any(found):
                continue
            pressed = [f[0] if f else None for f in found]
            reloaded = [f[1] if f else None for f in found]
            rows.append([name, pin_label, seconds(pressed), seconds(reloaded),
                         ratio(reloaded, pressed)])
            if name == RELOAD_GOAL_FILE:
                row = goal("F5 ÷ the press, collapsed, %s, %s" % (name, pin_label),
                           ratios_of(reloaded, pressed), RELOAD_GOAL, True)
                if row:
                    goals.append(row)
    reload_table = table(["File", "CPUs", "Press to first paint", "F5 to first paint",
                          "F5 ÷ press"], rows)

    # Peak memory of the whole viewer.
    rows = []
    empty_window = [peak_kib(r, "rss-empty-window.txt") for r in rounds]
    if known(empty_window):
        rows.append(["empty Qt window", "—", mib(empty_window), "—", "—", "—"])
    for name in names:
        shown = [peak_kib(r, "rss-shown-%s.txt" % name) for r in rounds]
        if not known(shown):
            continue
        expanded = [peak_kib(r, "rss-expanded-%s.txt" % name) for r in rounds]
        smaller = [min(known([b[(kind, name)].get("peak_rss_kb") for kind, _ in YARDSTICKS]),
                       default=None) for b in bases]
        rows.append([name, mib(sizes[name] / 1024), mib(shown), ratio(shown, sizes[name] / 1024),
                     mib(expanded), ratio(smaller, expanded, 1)])
    viewer_memory_table = table(["File", "Size", "Shown", "× size", "Expanded whole",
                                 "Smaller yardstick ÷ this (expanded)"], rows)

    # Whole processes.
    rows = []
    processes = []
    for r in rounds:
        text = read(r, "processes.json")
        processes.append({run["command"]: run for run in json.loads(text)["results"]}
                         if text else {})
    process_file = next((read(r, "processes-file.txt") for r in rounds
                         if read(r, "processes-file.txt")), None)

    def process(key, field):
        return [p.get(key, {}).get(field) for p in processes]

    labels = (("empty-window", "empty Qt window: start, first paint, exit"),
              ("text-window", "the same with one line of text"),
              ("yardstick", "button, label and QTreeView: start, first paint, exit"),
              ("viewer", "viewer: start, one press with %s, first paint, exit" % process_file),
              ("baseline", "QTreeWidget: start, load %s, first paint, exit" % process_file),
              ("model", "QStandardItemModel: start, load %s, first paint, exit" % process_file))
    for key, label in labels:
        value = process(key, "median")
        if known(value):
            rows.append([label, seconds(value),
                         "%s – %s" % (seconds(min(known(process(key, "min")))),
                                      seconds(max(known(process(key, "max"))))),
                         ratio(value, process("empty-window", "median")),
                         ratio(value, process("yardstick", "median"))])
    phase_runs = {}
    for r in rounds:
        for line in (read(r, "once-phases.txt") or "").splitlines():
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

    # The quick benchmark, which CI runs again and compares with these ratios: the median of
    # the rounds.
    labels = {"text_path": "text path: load + convert + place ÷ `wc -l`",
              "press": "press to first paint, on the window ÷ `wc -l`",
              "find": "F3 to a match at the end, collapsed ÷ `wc -l`"}
    quick = {}
    for r in rounds:
        for line in (read(r, "quick.txt") or "").splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] in labels:
                quick.setdefault(parts[0], []).append(float(parts[1]))
    rows = []
    for key, label in labels.items():
        if quick.get(key):
            found = quick[key]
            rows.append(["`%s`" % key, label, "%.2f×" % statistics.median(found),
                         "%.2f× – %.2f×" % (min(found), max(found))])
    quick_table = table(["Key", "Figure", "Ratio", "Rounds' range"], rows)

    blocks = {
        "machine": machine(folder, rounds),
        "yardsticks": yardsticks_table,
        "quick": quick_table,
        "core": core_table,
        "pinning": pinning_table,
        "threads": threads_table,
        "memory": memory_table,
        "baseline": baseline_table,
        "press": press_table,
        "reload": reload_table,
        "viewer-memory": viewer_memory_table,
        "processes": process_table,
        "goals": table(["Goal", "Figure", "Rounds' range", "Limit", "Verdict"], goals),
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
