# SPDX-License-Identifier: MIT
"""The nodes table and the edges table of examples/, as graph tools export them, converted by the
README's command: its summary line as the README shows it, the multi-relational network checked by
a small parser of Pajek's sections, and the split networks read back with igraph (every vertex,
isolated ones too, with its label and coordinates)."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

import igraph

tabulink, source = os.path.abspath(sys.argv[1]), sys.argv[2]

LABELS = ["Ann Lee", "Bob Stone", "Carla Diaz", "Dev Patel", "Eve Kim"]
X = [0.2, 0.6, 1.0, 0.4, 0.0]
Y = [0.5, 1.0, 0.0, 0.25, 0.75]
RELATIONS = {"cites": [(1, 2, 3.0), (1, 3, 2.0), (4, 1, 1.0)], "replies": [(2, 3, 1.0)]}


def readme_command():
    """The README's command for the pair in examples/ (its lines joined) and the summary line
    shown below it."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    start = next(i for i, line in enumerate(lines)
                 if line.startswith("    tabulink examples/edges.csv "))
    command = ""
    i = start
    while lines[i].endswith("\\"):
        command += lines[i][:-1]
        i += 1
    command += lines[i]
    return shlex.split(command), lines[i + 1].strip()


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
    shutil.copytree(os.path.join(source, "examples"), os.path.join(work, "examples"))
    command, summary = readme_command()
    assert command[0] == "tabulink", command
    command[0] = tabulink
    run = subprocess.run(command, cwd=work, capture_output=True, text=True, check=True)
    assert run.stderr == summary + "\n", (run.stderr, summary)
    vertices, order, sections = parse_multi_relational(os.path.join(work, "net.net"))
    assert [label for label, _ in vertices] == LABELS, vertices
    assert [xy[:2] for _, xy in vertices] == [[x, y] for x, y in zip(X, Y)], vertices
    assert order == ["cites", "replies"], order
    assert sections == RELATIONS, sections
    with open(os.path.join(work, "net.group.clu"), "rb") as f:
        assert f.read() == b"*Vertices 5\r\n1\r\n2\r\n1\r\n3\r\n2\r\n"

    split = list(command)
    split[split.index("-o") + 1] = "split.net"
    subprocess.run(split + ["--split-relations", "-q"], cwd=work, check=True)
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
