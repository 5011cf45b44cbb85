#!/usr/bin/python3
"""The desktop host with three widgets on Xvfb: how soon a new document is on the screen, how
often the idle host wakes up, its private memory, at start and after 1,000 changes, and how
soon a signal ends it.

    /usr/bin/python3 bench/desktop_bench.py build/release [--idle-seconds 60] [--changes 1000]
"""

import argparse
import json
import os
import signal
import statistics
import sys
import time
from datetime import datetime

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "desktop"))
os.environ.setdefault("TARNIX_SOURCE_DIR", SOURCE)
from desktop_harness import KINDS, Host, Scratch, Xvfb, example_document  # noqa: E402

THREE = ["--place", "TarnixActiveAgentsWidget:medium@16,16",
         "--place", "TarnixTodayStatsWidget:small@400,16",
         "--place", "TarnixNeedsAttentionWidget:large@16,220"]


def document(counter):
    with open(example_document()) as f:
        text = json.load(f)
    text["todayStats"]["agentTasksCreated"] = counter
    return json.dumps(text)


def status_fields(pid):
    """RssAnon in KiB, and the context switches of all the host's threads."""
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


def change(scratch, host, counter):
    """Replaces the document; answers the seconds from the rename to the end of each widget's
    repaint, as the host stamps its drawn events."""
    start = len(host.events)
    before = time.time()
    scratch.replace_document(document(counter))
    drawn = {}
    while len(drawn) < len(KINDS):
        event = host.wait_for(lambda e: e["event"] == "drawn" and e["kind"] not in drawn, 5,
                              start)
        if event is None:
            raise RuntimeError(f"no repaint after change {counter}: {host.events[start:]}")
        at = datetime.strptime(event["at"], "%Y-%m-%dT%H:%M:%S.%fZ")
        drawn[event["kind"]] = (at - datetime(1970, 1, 1)).total_seconds() - before
    return drawn


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="the build directory holding tarnix-widgets")
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--changes", type=int, default=1000)
    options = parser.parse_args()
    os.environ["TARNIX_WIDGETS"] = os.path.abspath(os.path.join(options.build, "tarnix-widgets"))

    x = Xvfb()
    scratch = Scratch()
    host = Host(scratch, x.display, THREE)
    try:
        if host.wait_ready() is None:
            raise RuntimeError(f"the host did not start: {host.events}")
        pid = host.process.pid
        time.sleep(1)
        start = status_fields(pid)

        latencies = []
        for i in range(50):
            latencies.append(max(change(scratch, host, 1000 + i).values()) * 1000)
            time.sleep(0.1)  # past the watch's 50 ms coalescing
        print(f"rename to repaint of all three widgets, 50 changes: median "
              f"{statistics.median(latencies):.1f} ms, 95th percentile "
              f"{percentile(latencies, 0.95):.1f} ms (targets 20 ms, 50 ms)")

        time.sleep(1)
        idle_before = status_fields(pid)["switches"]
        time.sleep(options.idle_seconds)
        idle = status_fields(pid)["switches"] - idle_before
        print(f"wake-ups of the idle host over {options.idle_seconds:g} s: {idle} context "
              f"switches (target 0)")

        for i in range(options.changes):
            change(scratch, host, 2000 + i)
        time.sleep(1)
        end = status_fields(pid)
        print(f"private memory (RssAnon) with three widgets: {start['rssAnon'] / 1024:.1f} MiB "
              f"(target 25 MiB); after {options.changes} document changes "
              f"{end['rssAnon'] / 1024:.1f} MiB, growth "
              f"{(end['rssAnon'] - start['rssAnon']) / 1024:.2f} MiB (target under 2 MiB)")
        ends = []
        for sig in (signal.SIGTERM, signal.SIGINT) * 5:
            again = Host(scratch, x.display, THREE)
            if again.wait_ready() is None:
                raise RuntimeError("the host did not start")
            before = time.monotonic()
            status, _ = again.stop(sig)
            ends.append((time.monotonic() - before) * 1000)
            if status != 0:
                raise RuntimeError(f"the host ended with status {status} on signal {sig}")
        print(f"SIGTERM or SIGINT to the end of the process, 10 runs: median "
              f"{statistics.median(ends):.1f} ms, longest {max(ends):.1f} ms (target 100 ms)")
    finally:
        host.stop()
        x.stop()
        scratch.remove()


if __name__ == "__main__":
    main()
