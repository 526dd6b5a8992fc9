# SPDX-License-Identifier: MIT
"""A nodes table and an edges table converted as graph tools export them: the multi-relational
network checked by a small parser of Pajek's sections, and the split networks read back with
igraph (every vertex, isolated ones too, with its label and coordinates)."""
import os
import re
import subprocess
import sys
import tempfile

import igraph

tabulink = sys.argv[1]

NODES = "Id,Label,group,x,y\n1,Ann Lee,Physics,10,20\n2,Bob Stone,Maths,30,40\n" \
        "3,Carla Diaz,Physics,50,0\n4,Dev Patel,Chemistry,20,10\n5,Eve Kim,Maths,0,30\n"
EDGES = "Source,Target,Weight,Type\n1,2,3,cites\n2,3,1,replies\n1,3,2,cites\n4,1,1,cites\n"
LABELS = ["Ann Lee", "Bob Stone", "Carla Diaz", "Dev Patel", "Eve Kim"]
X = [0.2, 0.6, 1.0, 0.4, 0.0]
Y = [0.5, 1.0, 0.0, 0.25, 0.75]
RELATIONS = {"cites": [(1, 2, 3.0), (1, 3, 2.0), (4, 1, 1.0)], "replies": [(2, 3, 1.0)]}


def parse_multi_relational(path):
    """Reads a Pajek network whose edges come in sections `*Edges :k "name"` (or *Arcs)."""
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    assert "\n" not in text.replace("\r\n", ""), "every line ends in CR LF"
    lines = text.split("\r\n")
    assert lines.pop() == ""
    head = re.fullmatch(r"\*Vertices (\d+)", lines[0])
    assert head, lines[0]
    count = int(head.group(1))
    vertices = []
    for number, line in enumerate(lines[1:count + 1], start=1):
        m = re.fullmatch(r'(\d+) "([^"]*)"((?: [-0-9.]+)*)', line)
        assert m and int(m.group(1)) == number, line
        vertices.append((m.group(2), [float(v) for v in m.group(3).split()]))
    sections = {}
    order = []
    current = None
    for line in lines[count + 1:]:
        m = re.fullmatch(r'\*(Edges|Arcs) :(\d+) "([^"]*)"', line)
        if m:
            assert int(m.group(2)) == len(order) + 1, "relations are numbered in order"
            current = m.group(3)
            order.append(current)
            sections[current] = []
            continue
        assert current is not None, "an edge line before the first relation: " + line
        a, b, w = line.split()
        assert 1 <= int(a) <= count and 1 <= int(b) <= count, line
        sections[current].append((int(a), int(b), float(w)))
    return vertices, order, sections


with tempfile.TemporaryDirectory() as work:
    nodes = os.path.join(work, "nodes.csv")
    edges = os.path.join(work, "edges.csv")
    with open(nodes, "w") as f:
        f.write(NODES)
    with open(edges, "w") as f:
        f.write(EDGES)
    common = [tabulink, edges, "-w", "Weight", "--vertices", nodes, "--label", "Label",
              "--partition", "group", "--x", "x", "--y", "y", "--relation", "Type", "-q"]

    net = os.path.join(work, "net.net")
    subprocess.run(common + ["-o", net], check=True)
    vertices, order, sections = parse_multi_relational(net)
    assert [label for label, _ in vertices] == LABELS, vertices
    assert [xy[:2] for _, xy in vertices] == [[x, y] for x, y in zip(X, Y)], vertices
    assert order == ["cites", "replies"], order
    assert sections == RELATIONS, sections

    split = os.path.join(work, "split.net")
    subprocess.run(common + ["-o", split, "--split-relations"], check=True)
    for relation, expected in RELATIONS.items():
        g = igraph.Graph.Read_Pajek(os.path.join(work, "split." + relation + ".net"))
        assert g.vcount() == 5, g.vcount()  # Eve Kim has no edge and is there all the same
        assert g.vs["id"] == LABELS, g.vs["id"]
        assert g.vs["x"] == X and g.vs["y"] == Y, (g.vs["x"], g.vs["y"])
        got = [({e.source + 1, e.target + 1}, e["weight"]) for e in g.es]
        assert got == [({a, b}, w) for a, b, w in expected], got
    with open(os.path.join(work, "split.group.clu"), "rb") as f:
        assert f.read() == b"*Vertices 5\r\n1\r\n2\r\n1\r\n3\r\n2\r\n"
print("ok")
