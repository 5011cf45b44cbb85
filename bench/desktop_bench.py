#!/usr/bin/python3
"""The desktop host on Xvfb beside its yardstick, a plain GTK 3 program opening the same windows
(bench/baseline/bare_gtk_windows.c), each row measured for both in the same run: how soon a
changed document is on the screen (three or nine widgets, 4 KB to 16 MB documents, long
texts), which windows a change repaints, private memory after large documents and on a fresh X
server, start to `ready`, idle wake-ups, and how soon a signal ends the host.

    /usr/bin/python3 bench/desktop_bench.py build/release [--changes N] [--idle-seconds S]
        [--only ROW]... [--yardstick PROGRAM]

ROW is one of: nine, three, large, memory, fresh, start, texts, idle, signals.
"""

import argparse
import copy
import json
import os
import signal
import statistics
import subprocess
import sys
import time
from datetime import datetime

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktop"))
os.environ.setdefault("TARNIX_SOURCE_DIR", SOURCE)
from desktop_harness import Host, Scratch, Xvfb, example_document  # noqa: E402

SIZES = {"small": (170, 170), "medium": (364, 170), "large": (364, 382)}
KINDS = ["TarnixActiveAgentsWidget", "TarnixTodayStatsWidget", "TarnixNeedsAttentionWidget"]
THREE = [("TarnixActiveAgentsWidget", "medium", 16, 16), ("TarnixTodayStatsWidget", "small", 400, 16),
         ("TarnixNeedsAttentionWidget", "large", 16, 220)]
# Three kinds by three families: a column per kind.
NINE = [(kind, family, 16 + 380 * column, y)
        for column, kind in enumerate(KINDS)
        for family, y in (("small", 16), ("medium", 200), ("large", 390))]
TODAY = "TarnixTodayStatsWidget"


# --- documents

def example():
    with open(example_document()) as f:
        return json.load(f)


def with_counter(document, counter):
    document = copy.copy(document)
    document["todayStats"] = dict(document["todayStats"], agentTasksCreated=counter)
    return document


def large_document(megabytes):
    """The example with agents and items added, each with long texts, to about `megabytes` MB."""
    document = example()
    agent = document["activeAgents"][0]
    item = document["needsAttention"][0]
    text = "Summarise the customer interviews and draft the findings memo, " * 16  # ~1 KB
    agents, items = list(document["activeAgents"]), list(document["needsAttention"])
    size = len(json.dumps(document))
    number = 0
    while size < megabytes * 1_000_000 - 4000:
        number += 1
        uuid = f"0000ABCD-0000-4000-8000-{number:012d}"
        added = [dict(agent, id=uuid, title=f"{number} {text}", caption=text),
                 dict(item, id=uuid, title=f"{number} {text}", detail=text)]
        agents.append(added[0])
        items.append(added[1])
        size += sum(len(json.dumps(a)) + 1 for a in added)
    document["activeAgents"], document["needsAttention"] = agents, items
    return document


def long_title_document(title, elsewhere=None):
    """The example with the first agent's title `title`; `elsewhere` goes where nothing draws
    it, the memory summary."""
    document = example()
    document["activeAgents"][0]["title"] = title
    if elsewhere is not None:
        document["latestMemorySummary"] = elsewhere
    return document


# --- the processes

def places(widgets):
    out = []
    for kind, family, x, y in widgets:
        out += ["--place", f"{kind}:{family}@{x},{y}"]
    return out


class Bare(Host):
    """The yardstick, run and read as the host is."""

    def __init__(self, scratch, display, widgets, scale=1, repaint=None, env=None):
        env = env or scratch.environment(display, scale)
        command = [YARDSTICK, "--watch", scratch.document]
        for _, family, _, _ in widgets:
            command += ["--window", "%dx%d" % SIZES[family]]
        if repaint is not None:
            command += ["--repaint", str(repaint)]
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.events = []
        self._buffer = b""
        self._ended = None


class Direct(Host):
    """The desktop host's own executable, run without the `tarnix-widgets` command before it."""

    def __init__(self, scratch, display, arguments, scale=1):
        env = scratch.environment(display, scale)
        self.process = subprocess.Popen(
            [os.path.join(BUILD, "tarnix-widgets-desktop"), "--containers", scratch.containers,
             "--events", *arguments], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.events = []
        self._buffer = b""
        self._ended = None


def started(process):
    if process.wait_ready() is None:
        raise RuntimeError(f"did not start: {process.events} {process.stop()}")
    return process


def status_fields(pid):
    """RssAnon in KiB, and the context switches of all the process's threads."""
    fields = {"switches": 0}
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                if key in ("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches"):
                    fields["switches"] += int(value)
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key == "RssAnon":
                fields["rssAnon"] = int(value.split()[0])
    return fields


def rss_mib(process):
    return status_fields(process.process.pid)["rssAnon"] / 1024


def seconds(stamp):
    at = datetime.strptime(stamp, "%Y-%m-%dT%H:%M:%S.%fZ")
    return (at - datetime(1970, 1, 1)).total_seconds()


def change(scratch, process, text, count, settle=0.15):
    """Replaces the document; once `count` windows have been repainted and `settle` seconds
    more have passed, answers the milliseconds from the rename to the last `drawn` event, and
    the kinds drawn."""
    start = len(process.events)
    before = time.time()
    scratch.replace_document(text)
    drawn = process.drawn_count(start, count, timeout=20, settle=settle)
    if len(drawn) < count:
        raise RuntimeError(f"{len(drawn)} of {count} repaints: {process.events[start:]}")
    last = max(seconds(e["at"]) for e in drawn)
    return (last - before) * 1000, sorted(e["kind"] for e in drawn)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def figures(values):
    return (f"median {statistics.median(values):.1f} ms, 95th percentile "
            f"{percentile(values, 0.95):.1f} ms, most {max(values):.1f} ms")


def latencies(scratch, process, texts, count):
    out, kinds = [], set()
    for text in texts:
        took, drawn = change(scratch, process, text, count)
        out.append(took)
        kinds.add(tuple(drawn))
    return out, kinds


def row(name, host, bare, target, note=""):
    print(f"{name}\n    host: {host}\n    yardstick: {bare}\n    target: {target}"
          + (f"\n    {note}" if note else ""), flush=True)


def side_by_side(x, widgets, scale, texts, repainted, first=None):
    """The same changes for the host and for the yardstick, one after the other on `x`; the
    yardstick repaints as many windows as the host should."""
    results = []
    for make in (lambda s: Host(s, x.display, places(widgets), scale),
                 lambda s: Bare(s, x.display, widgets, scale, repainted)):
        scratch = Scratch()
        try:
            if first is not None:
                scratch.replace_document(first)
            process = started(make(scratch))
            results.append(latencies(scratch, process, texts, repainted))
            process.stop()
        finally:
            scratch.remove()
    return results


# --- the rows

def nine_widgets(x, changes):
    base = example()
    texts = [json.dumps(with_counter(base, 1000 + i)) for i in range(changes)]
    (host, kinds), (bare, _) = side_by_side(x, NINE, 2, texts, 3)
    repainted = sorted({k for drawn in kinds for k in drawn})
    row("nine widgets at scale 2, one counter changed: rename to the last drawn event "
        f"({changes} changes)", figures(host), figures(bare) + " (repainting three windows)",
        "at most 15 ms median, 30 ms p95; only the Today windows repainted",
        f"windows repainted: {sorted(kinds)} (Today only: {repainted == [TODAY]})")


def three_widgets(x, changes):
    base = example()
    texts = [json.dumps(with_counter(base, 1000 + i)) for i in range(changes)]
    (host, _), (bare, _) = side_by_side(x, THREE, 1, texts, 1)
    row(f"three widgets, 4 KB document, scale 1, one counter changed ({changes} changes)",
        figures(host), figures(bare) + " (repainting one window)", "at most 6 ms median")


def large_documents(x, changes):
    for megabytes, widgets, scale, label, target in (
            (1, THREE, 1, "three", ""), (5, THREE, 1, "three", ""),
            (16, THREE, 1, "three", "at most 120 ms median"),
            (16, NINE, 2, "nine (scale 2)", "at most 350 ms median")):
        base = large_document(megabytes)
        texts = [json.dumps(with_counter(base, 1000 + i)) for i in range(changes)]
        count = 3 if widgets is NINE else 1
        (host, _), (bare, _) = side_by_side(x, widgets, scale, texts, count,
                                            first=json.dumps(base))
        row(f"{label} widgets, {len(texts[0]) / 1e6:.1f} MB document, one counter changed "
            f"({changes} changes)", figures(host),
            figures(bare) + " (reading the document whole, repainting as many windows)", target)


def memory(x):
    small = [json.dumps(with_counter(example(), 3000 + i)) for i in range(20)]
    large = large_document(16)
    large_texts = [json.dumps(with_counter(large, 2000 + i)) for i in range(5)]
    out = []
    variants = [("host", lambda s: Host(s, x.display, places(THREE)), 1),
                ("yardstick", lambda s: Bare(s, x.display, THREE, 1, 1), 1)]
    for name, make, count in variants:
        scratch = Scratch()
        try:
            process = started(make(scratch))
            time.sleep(1)
            start = rss_mib(process)
            peak, took = 0, []
            for text in large_texts:
                took.append(change(scratch, process, text, count)[0])
                peak = max(peak, rss_mib(process))
            for text in small:
                change(scratch, process, text, count)
            time.sleep(1)
            out.append((name, start, peak, rss_mib(process), statistics.median(took)))
            process.stop()
        finally:
            scratch.remove()
    # The 16 MB changes come to a host that started with a small document: what a change costs
    # once the document has grown while the host runs.
    text = {name: f"start {start:.1f} MiB, with 16 MB documents {peak:.1f} MiB, after 20 "
                  f"changes back at 4 KB {end:.1f} MiB ({end - start:+.1f} MiB); a 16 MB change "
                  f"{took:.0f} ms median"
            for name, start, peak, end, took in out}
    row("RssAnon, three widgets: five 16 MB documents, then 20 changes back at 4 KB",
        text["host"], text["yardstick"], "within 10 MiB of the start")


def fresh(runs=3):
    """RssAnon with three widgets when the process is the first GTK client of an X server."""
    values = {"host": [], "yardstick": []}
    for _ in range(runs):
        for name in values:
            x = Xvfb()
            scratch = Scratch()
            try:
                process = started(Host(scratch, x.display, places(THREE)) if name == "host"
                                  else Bare(scratch, x.display, THREE))
                time.sleep(1)
                values[name].append(rss_mib(process))
                process.stop()
            finally:
                scratch.remove()
                x.stop()
    text = {n: f"median {statistics.median(v):.1f} MiB (of {', '.join(f'{a:.1f}' for a in v)})"
            for n, v in values.items()}
    row("RssAnon, three widgets, the first GTK client on a fresh X server", text["host"],
        text["yardstick"], "at most 8 MiB")


def start_to_ready(x, runs):
    """From the spawn to `ready` (every window painted and on the display), interleaved."""
    took = {"host": [], "first window": [], "own process": [], "yardstick": []}
    names = ["host", "own process", "yardstick"]
    for run in range(runs):
        # Each goes first in turn: the start right after another program's end is the slower.
        for name in names[run % 3:] + names[:run % 3]:
            scratch = Scratch()
            try:
                before = time.monotonic()
                process = (Host(scratch, x.display, places(THREE)) if name == "host"
                           else Direct(scratch, x.display, places(THREE))
                           if name == "own process" else Bare(scratch, x.display, THREE))
                if name == "host":
                    process.wait_for(lambda e: e["event"] == "placed")
                    took["first window"].append((time.monotonic() - before) * 1000)
                started(process)
                took[name].append((time.monotonic() - before) * 1000)
                process.stop()
            finally:
                scratch.remove()
    host, bare = statistics.median(took["host"]), statistics.median(took["yardstick"])
    row(f"start to ready, three widgets ({runs} runs each, interleaved, each first in turn)",
        f"median {host:.1f} ms, of which {statistics.median(took['first window']):.1f} ms to "
        f"its first window", f"median {bare:.1f} ms", "at most 1.1x the yardstick",
        f"ratio {host / bare:.2f}x; tarnix-widgets-desktop run directly, without the command "
        f"before it: median {statistics.median(took['own process']):.1f} ms, ratio "
        f"{statistics.median(took['own process']) / bare:.2f}x")


def long_texts(x):
    """Long texts as the host draws them: how long the main loop is held, and what stays."""
    title = "x" * 10_000_000
    tabs = "\t" * 1_000_000
    cases = [("a 10 MB title", json.dumps(long_title_document(title))),
             ("a 10 MB text no widget draws", json.dumps(long_title_document("t", title))),
             ("a title of 1,000,000 tabs", json.dumps(long_title_document(tabs))),
             ("the same tabs where no widget draws them",
              json.dumps(long_title_document("", tabs)))]
    scratch = Scratch()
    try:
        host = started(Host(scratch, x.display, places(THREE)))
        time.sleep(1)
        start = rss_mib(host)
        small = json.dumps(example())
        for name, text in cases:
            took = []
            for _ in range(5):
                took.append(change(scratch, host, text, 1)[0])
                change(scratch, host, small, 1)
            print(f"    {name}: rename to drawn, median {statistics.median(took):.1f} ms, most "
                  f"{max(took):.1f} ms", flush=True)
        time.sleep(1)
        end = rss_mib(host)
        host.stop()
    finally:
        scratch.remove()
    row("long texts, three widgets (each case 5 times, then back to the example)",
        f"RssAnon start {start:.1f} MiB, after {end:.1f} MiB", "(the rows above: a 4 KB change)",
        "the main loop never held for seconds; tabs within 1.5x of the same document with them "
        "where nothing draws them")


def idle(x, seconds_idle, changes):
    scratch = Scratch()
    try:
        host = started(Host(scratch, x.display, places(THREE)))
        pid = host.process.pid
        time.sleep(1)
        start = status_fields(pid)
        before = status_fields(pid)["switches"]
        time.sleep(seconds_idle)
        woke = status_fields(pid)["switches"] - before
        base = example()
        for i in range(changes):
            change(scratch, host, json.dumps(with_counter(base, 5000 + i)), 1, settle=0.06)
        time.sleep(1)
        end = status_fields(pid)
        host.stop()
    finally:
        scratch.remove()
    print(f"wake-ups of the idle host over {seconds_idle:g} s: {woke} context switches "
          f"(target 0)\nprivate memory (RssAnon) with three widgets: {start['rssAnon'] / 1024:.1f} "
          f"MiB; after {changes} document changes {end['rssAnon'] / 1024:.1f} MiB, growth "
          f"{(end['rssAnon'] - start['rssAnon']) / 1024:.2f} MiB (target under 2 MiB)", flush=True)


def signals(x):
    ends = []
    scratch = Scratch()
    try:
        for sig in (signal.SIGTERM, signal.SIGINT) * 5:
            again = started(Host(scratch, x.display, places(THREE)))
            before = time.monotonic()
            status, _ = again.stop(sig)
            ends.append((time.monotonic() - before) * 1000)
            if status != 0:
                raise RuntimeError(f"the host ended with status {status} on signal {sig}")
    finally:
        scratch.remove()
    print(f"SIGTERM or SIGINT to the end of the process, 10 runs: median "
          f"{statistics.median(ends):.1f} ms, longest {max(ends):.1f} ms (target 100 ms)",
          flush=True)


ROWS = ["nine", "three", "large", "memory", "fresh", "start", "texts", "idle", "signals"]


def main():
    global BUILD
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build directory holding tarnix-widgets")
    parser.add_argument("--changes", type=int, default=50)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--only", action="append", choices=ROWS)
    parser.add_argument("--yardstick", help="the yardstick program (default: the build's "
                        "bare_gtk_windows)")
    options = parser.parse_args()
    global YARDSTICK
    BUILD = os.path.abspath(options.build)
    YARDSTICK = os.path.abspath(options.yardstick or os.path.join(BUILD, "bare_gtk_windows"))
    os.environ["TARNIX_WIDGETS"] = os.path.join(BUILD, "tarnix-widgets")
    chosen = options.only or ROWS

    # Large enough for nine widgets at scale 2.
    x = Xvfb(2400, 1600)
    try:
        if "nine" in chosen:
            nine_widgets(x, options.changes)
        if "three" in chosen:
            three_widgets(x, options.changes)
        if "large" in chosen:
            large_documents(x, max(5, options.changes // 5))
        if "memory" in chosen:
            memory(x)
        if "fresh" in chosen:
            fresh()
        if "start" in chosen:
            start_to_ready(x, 15)
        if "texts" in chosen:
            long_texts(x)
        if "idle" in chosen:
            idle(x, options.idle_seconds, 20 * options.changes)
        if "signals" in chosen:
            signals(x)
    finally:
        x.stop()


if __name__ == "__main__":
    main()
