"""Times tremalux-kmeans against scikit-learn's KMeans on the same points, side by side.

    python3 bench/compare_sklearn.py build-release/bin/tremalux-kmeans [RUNS]

3000 points in 20 blobs, k = 20, RUNS (default 1000) runs from random starts; scikit-learn's
KMeans(init='random', n_init=1, algorithm='lloyd') is fitted RUNS times. Needs python3-sklearn.
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np
from sklearn.cluster import KMeans


def main():
    kmeans = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    with tempfile.TemporaryDirectory() as folder:
        blobs = os.path.join(folder, "blobs.bin")
        subprocess.run([kmeans, "--blobs", "20", "--points", "3000", "-k", "20", "--runs", "1",
                        "--no-fit", "-o", blobs], check=True)
        with open(blobs, "rb") as f:
            data = f.read()
        n = struct.unpack_from("<h", data, 0)[0]
        points = np.array(struct.unpack_from("<%df" % (2 * n), data, 2), dtype=np.float64).reshape(n, 2)
        text = os.path.join(folder, "points.txt")
        np.savetxt(text, points, delimiter=",", fmt="%.9g")

        start = time.perf_counter()
        subprocess.run([kmeans, text, "--no-fit", "-k", "20", "--runs", str(runs), "--init", "random",
                        "-o", os.path.join(folder, "ours.bin")], check=True)
        ours = time.perf_counter() - start

        start = time.perf_counter()
        for r in range(runs):
            KMeans(n_clusters=20, init="random", n_init=1, algorithm="lloyd", random_state=r).fit(points)
        theirs = time.perf_counter() - start

    print("3000 points, k = 20, %d runs from random starts" % runs)
    print("tremalux-kmeans (all cores, whole command) %8.3f s" % ours)
    print("scikit-learn KMeans, lloyd, n_init=1       %8.3f s" % theirs)
    print("ratio                                      %8.1f x" % (theirs / ours))


if __name__ == "__main__":
    main()
