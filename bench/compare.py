"""Times tremalux-kmeans against scikit-learn's KMeans and R's kmeans on the same points, side by side.

    /usr/bin/python3 bench/compare.py build-release/bin/tremalux-kmeans [RUNS]

3000 points in 20 blobs, k = 20, RUNS (default 1000) runs from random starts, first with every
program on one thread, then with every program on all cores. scikit-learn: KMeans(init='random',
n_init=1, algorithm='lloyd') fitted RUNS times, held to one thread by threadpoolctl, and on all
cores with joblib's processes; R: kmeans(algorithm='Lloyd', iter.max=300) and Hartigan-Wong, one
call per run, on all cores with parallel::mclapply. Needs Debian's python3-sklearn and
python3-threadpoolctl; R (r-base-core) is timed when Rscript is installed. Every figure is the
whole time of the work, the programs' start included, measured here in one run.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from joblib import Parallel, delayed
from sklearn.cluster import KMeans
from threadpoolctl import threadpool_limits

K = 20


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def sklearn_runs(points, seeds):
    with threadpool_limits(limits=1):
        for seed in seeds:
            KMeans(n_clusters=K, init="random", n_init=1, algorithm="lloyd", random_state=seed).fit(points)


def r_script(folder, text, runs, algorithm, cores):
    script = os.path.join(folder, "runs.R")
    with open(script, "w") as f:
        f.write(
            "x <- as.matrix(read.csv('%s', header = FALSE))\n"
            "one <- function(r) { set.seed(r); kmeans(x, %d, iter.max = 300, algorithm = '%s')$tot.withinss }\n"
            "invisible(parallel::mclapply(1:%d, one, mc.cores = %d))\n" % (text, K, algorithm, runs, cores))
    return lambda: subprocess.run(["Rscript", script], check=True, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)


def main():
    kmeans = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    cores = os.cpu_count() or 1
    with tempfile.TemporaryDirectory() as folder:
        blobs = os.path.join(folder, "blobs.bin")
        subprocess.run([kmeans, "--blobs", str(K), "--points", "3000", "-k", str(K), "--runs", "1",
                        "--no-fit", "-o", blobs], check=True)
        with open(blobs, "rb") as f:
            data = f.read()
        n = struct.unpack_from("<h", data, 0)[0]
        points = np.array(struct.unpack_from("<%df" % (2 * n), data, 2), dtype=np.float64).reshape(n, 2)
        text = os.path.join(folder, "points.txt")
        np.savetxt(text, points, delimiter=",", fmt="%.9g")

        def ours(threads):
            return lambda: subprocess.run(
                [kmeans, text, "--no-fit", "-k", str(K), "--runs", str(runs), "--init", "random",
                 "--threads", str(threads), "-o", os.path.join(folder, "ours.bin")], check=True)

        seeds = list(range(runs))
        chunks = [seeds[c::cores] for c in range(cores)]
        rows = []
        for label, threads in (("one thread", 1), ("%d cores" % cores, cores)):
            figures = {"tremalux-kmeans": timed(ours(threads))}
            if threads == 1:
                figures["scikit-learn, lloyd"] = timed(lambda: sklearn_runs(points, seeds))
            else:
                figures["scikit-learn, lloyd"] = timed(
                    lambda: Parallel(n_jobs=cores)(delayed(sklearn_runs)(points, c) for c in chunks))
            if shutil.which("Rscript"):
                figures["R kmeans, Lloyd"] = timed(r_script(folder, text, runs, "Lloyd", threads))
                figures["R kmeans, Hartigan-Wong"] = timed(r_script(folder, text, runs, "Hartigan-Wong", threads))
            rows.append((label, figures))

    print("3000 points, k = %d, %d runs from random starts; whole commands, seconds" % (K, runs))
    for label, figures in rows:
        ours_time = figures["tremalux-kmeans"]
        print("\n%s" % label)
        for name, seconds in figures.items():
            ratio = "" if name == "tremalux-kmeans" else "  %6.1f x ours" % (seconds / ours_time)
            print("  %-26s %8.3f s%s" % (name, seconds, ratio))


if __name__ == "__main__":
    main()
