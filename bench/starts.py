"""The table of starts and random swap on the twenty-blobs points (docs/performance.md), from the tools
themselves.

    python3 bench/starts.py [BIN [RUNS [REPEATS]]]     defaults: build/bin, 200, 3

For each method, tremalux-kmeans makes RUNS runs on one thread on the points of
samples/twenty-blobs.bin (the same --blobs command and seed as samples/make.sh), and
tremalux-render --summary --json measures them against samples/twenty-blobs-truth.txt: the mean
CI and the share of runs with CI = 0 are its figures. The time per run is what a run adds to the
command's processor time (user and system, of one thread: on a machine shared with other work
it does not count the waits for a core, as the wall clock would): the median over REPEATS of the
command with RUNS runs less the median of the same command with one run, divided by RUNS - 1 (so
the program's start and the points' making are not counted). Prints a Markdown table and the
processor it ran on.
"""
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
POINTS = ["--blobs", "20", "--points", "3000", "--sigma", "8", "-k", "20", "--seed", "20261216"]
TRUTH = os.path.join(ROOT, "samples", "twenty-blobs-truth.txt")
METHODS = [
    ("random", "Lloyd", ["--init", "random"]),
    ("k-means++", "Lloyd", ["--init", "kmeans++"]),
    ("maxmin", "Lloyd", ["--init", "maxmin"]),
    ("random", "random swap, 5000 trials", ["--init", "random", "--algorithm", "swap", "--swaps", "5000"]),
]


def processor():
    for line in subprocess.run(["lscpu"], capture_output=True, text=True).stdout.splitlines():
        if line.startswith("Model name:"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def processor_time():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def median_time(command, repeats):
    times = []
    for _ in range(repeats):
        begin = processor_time()
        subprocess.run(command, check=True)
        times.append(processor_time() - begin)
    return statistics.median(times)


def main():
    bin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "bin")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    if runs < 2:
        sys.exit("RUNS must be 2 or more")
    kmeans = os.path.join(bin_dir, "tremalux-kmeans")
    render = os.path.join(bin_dir, "tremalux-render")
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "runs.bin")
        for start, algorithm, options in METHODS:
            one = median_time([kmeans, *POINTS, "--runs", "1", "--threads", "1", *options, "-o", out], repeats)
            many = median_time([kmeans, *POINTS, "--runs", str(runs), "--threads", "1", *options, "-o", out], repeats)
            summary = subprocess.run([render, out, "--summary", "--json", "--truth", TRUTH], check=True,
                                     capture_output=True, text=True).stdout
            totals = json.loads(summary)["totals"]
            rows.append((start, algorithm, totals["mean_ci"], totals["success_rate"], (many - one) / (runs - 1)))
    print(f"{runs} runs each on one thread; {processor()}\n")
    print("| start | algorithm | mean CI | runs with CI = 0 | time per run |")
    print("|---|---|---:|---:|---:|")
    for start, algorithm, mean_ci, success, seconds in rows:
        print(f"| {start} | {algorithm} | {mean_ci:.3f} | {success * 100:.1f} % | {seconds * 1000:.2f} ms |")


if __name__ == "__main__":
    main()
