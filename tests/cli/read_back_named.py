# SPDX-License-Identifier: MIT
"""Converts spreadsheet-like tables with the named options and reads them back with igraph."""
import os
import subprocess
import sys
import tempfile

import igraph

tabulink, data = sys.argv[1], sys.argv[2]
NAMES = ["Lee, Ann", "Müller, Jo", "Kim"]

cases = [
    ("bom-crlf.csv", ["-w", "3"], [3.0, 1.0, 2.0]),
    ("decimal-comma.csv", ["-w", "Weight", "--decimal-comma"], [0.5, 1000.25, 2.0]),
    ("unicode-text.txt", ["-w", "weight"], [3.0, 1.0, 2.0]),
]
failed = 0
with tempfile.TemporaryDirectory() as work:
    for table, options, weights in cases:
        out = os.path.join(work, table + ".net")
        subprocess.run([tabulink, os.path.join(data, table), "-o", out, "-q"] + options, check=True)
        g = igraph.Graph.Read_Pajek(out)
        edges = [({g.vs[e.source]["id"], g.vs[e.target]["id"]}, e["weight"]) for e in g.es]
        expected = [({NAMES[0], NAMES[1]}, weights[0]), ({NAMES[1], NAMES[2]}, weights[1]),
                    ({NAMES[0], NAMES[2]}, weights[2])]
        if g.vs["id"] != NAMES or edges != expected or g.is_directed():
            print(f"{table}: {g.vs['id']} {edges}")
            failed += 1

print(f"{len(cases) - failed} passed, {failed} failed")
sys.exit(1 if failed else 0)
