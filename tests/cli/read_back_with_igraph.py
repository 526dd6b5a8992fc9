# SPDX-License-Identifier: MIT
"""Converts the sample table in both modes and reads the results back with igraph's Pajek reader."""
import os
import subprocess
import sys
import tempfile

import igraph

tabulink, table = sys.argv[1], sys.argv[2]

with tempfile.TemporaryDirectory() as work:
    one = os.path.join(work, "one.net")
    two = os.path.join(work, "two.net")
    subprocess.run([tabulink, table, one, "comma", "1", "2", "3", "1", "1", "1"], check=True)
    subprocess.run([tabulink, table, two, "comma", "1", "2", "3", "1", "2", "0"], check=True)

    g = igraph.Graph.Read_Pajek(one)
    assert not g.is_directed()
    assert g.vs["id"] == ["Ann Lee", "Bob Stone", "Carla Diaz", "Dev Patel", "Eve Kim"], g.vs["id"]
    # An undirected edge has no first end: compare the two names as a set.
    edges = [({g.vs[e.source]["id"], g.vs[e.target]["id"]}, e["weight"]) for e in g.es]
    assert edges == [
        ({"Ann Lee", "Bob Stone"}, 3.0),
        ({"Bob Stone", "Carla Diaz"}, 1.0),
        ({"Ann Lee", "Carla Diaz"}, 2.0),
        ({"Dev Patel", "Ann Lee"}, 1.0),
        ({"Carla Diaz", "Eve Kim"}, 4.0),
    ], edges

    g = igraph.Graph.Read_Pajek(two)
    assert g.is_directed()
    firsts = [v["id"] for v in g.vs if not v["type"]]
    seconds = [v["id"] for v in g.vs if v["type"]]
    assert firsts == ["Ann Lee", "Bob Stone", "Dev Patel", "Carla Diaz"], firsts
    assert seconds == ["Bob Stone", "Carla Diaz", "Ann Lee", "Eve Kim"], seconds
    for e in g.es:
        assert not g.vs[e.source]["type"] and g.vs[e.target]["type"]
    assert g.es["weight"] == [3.0, 1.0, 2.0, 1.0, 4.0]

print("1 passed, 0 failed")
