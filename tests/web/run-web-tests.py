#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The page in a real browser: Debian's chromium, headless, driven over the DevTools protocol,
against the page served by a loopback static server that this script starts and stops.

For each sample table the page is loaded, the table set on the file input, the columns and rules
picked, Convert pressed, and every file offered for download compared byte for byte with what the
command line writes for `tabulink TABLE -o NAME.net` with the same options, and the page's message
with the command line's. A large run is cancelled once it has reported progress. No request may
leave the page after it has loaded.

    run-web-tests.py --page build-web/index.html --program build/app/tabulink
        [--zip build-web/tabulink-VERSION-web.zip]   open the unpacked zip's page from its folder
        [--screenshots DIR]   also write the page, light and dark, as PNG pictures into DIR
"""
import argparse
import base64
import http.server
import json
import re
import os
import shutil
import signal
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

import websocket

TOP = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(TOP / "tests/data/workbooks"))
import make_archives  # noqa: E402  (the .xlsx parts, written here as a fixture needs them)
# A guard against a hung browser only; no test depends on how fast anything runs.
HANG_SECONDS = 600


class Failure(Exception):
    pass


# --- the static server ------------------------------------------------------------------------

class Server:
    """Serves one folder on 127.0.0.1 and keeps the path of every request."""

    def __init__(self, folder):
        self.requests = []
        requests = self.requests

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(folder), **kwargs)

            def do_GET(self):
                requests.append(self.path)
                super().do_GET()

            def log_message(self, *args):
                pass

        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the browser --------------------------------------------------------------------------------

class Browser:
    """A headless chromium with a fresh profile, and one page attached over one DevTools socket."""

    def __init__(self, profile, downloads):
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-default-apps", "--disable-extensions", "--no-default-browser-check",
                 f"--user-data-dir={profile}", "--remote-debugging-port=0",
                 "--window-size=1000,1400"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
        self.process = subprocess.Popen(["/usr/bin/chromium", *flags, "about:blank"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = Path(profile) / "DevToolsActivePort"
        deadline = time.monotonic() + HANG_SECONDS
        while not port_file.exists() or len(port_file.read_text().split("\n")) < 2:
            if self.process.poll() is not None:
                raise Failure("chromium ended before it opened its DevTools port")
            if time.monotonic() > deadline:
                raise Failure("chromium opened no DevTools port")
            time.sleep(0.05)
        port, path = port_file.read_text().split("\n")[:2]
        self.socket = websocket.create_connection(f"ws://127.0.0.1:{port}{path}",
                                                  timeout=HANG_SECONDS, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.downloads = downloads
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        self.call("Browser.setDownloadBehavior", behavior="allowAndName",
                  downloadPath=str(downloads), eventsEnabled=True)
        for domain in ("Page", "Runtime", "Network", "DOM"):
            self.call(f"{domain}.enable", session=True)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def pump(self):
        """Takes in the events that arrived meanwhile."""
        self.socket.settimeout(0.05)
        try:
            while True:
                reply = json.loads(self.socket.recv())
                if "method" in reply:
                    self.events.append(reply)
        except websocket.WebSocketTimeoutException:
            pass
        finally:
            self.socket.settimeout(HANG_SECONDS)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression,
                           awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, what):
        deadline = time.monotonic() + HANG_SECONDS
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"the page never showed {what}")
            self.pump()

    def load(self, url):
        self.events.clear()
        self.call("Page.navigate", session=True, url=url)
        self.wait_for("document.readyState === 'complete' && !!document.getElementById('convert')",
                      "its controls")
        # The page's error wherever it shows it: by the table or the vertex table when their first
        # rows cannot be read, by Convert when the run fails.
        self.evaluate("window.shownError = () => ['table-error', 'vertices-error', 'error']"
                      ".map(id => document.getElementById(id).textContent).join('')")

    def set_file(self, path, selector="#table"):
        root = self.call("DOM.getDocument", session=True)["root"]["nodeId"]
        node = self.call("DOM.querySelector", session=True, nodeId=root,
                         selector=selector)["nodeId"]
        self.call("DOM.setFileInputFiles", session=True, nodeId=node, files=[str(path)])

    def download(self, selector, name):
        """Clicks a download link and returns the bytes the browser saved."""
        self.events = [e for e in self.events if not e["method"].startswith("Browser.download")]
        self.evaluate(f"document.querySelector({json.dumps(selector)}).click()")
        deadline = time.monotonic() + HANG_SECONDS
        guid = None
        while True:
            for event in self.events:
                params = event.get("params", {})
                if event["method"] == "Browser.downloadWillBegin":
                    if params.get("suggestedFilename") != name:
                        offered = params.get("suggestedFilename")
                        raise Failure(f"the link offers {offered}, not {name}")
                    guid = params["guid"]
                if (event["method"] == "Browser.downloadProgress" and params.get("guid") == guid
                        and params.get("state") == "completed"):
                    return (self.downloads / guid).read_bytes()
            if time.monotonic() > deadline:
                raise Failure(f"the download of {name} never completed")
            self.pump()

    def screenshot(self, path, dark):
        self.call("Emulation.setEmulatedMedia", session=True, features=[
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}])
        shot = self.call("Page.captureScreenshot", session=True, format="png",
                         captureBeyondViewport=True)
        Path(path).write_bytes(base64.b64decode(shot["data"]))

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:  # the socket may close before the answer arrives
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


# --- the cases ----------------------------------------------------------------------------------

def utf16(text):
    return "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")


def xlsx(sheets, hidden=()):
    """An .xlsx of (name, rows) sheets, each cell an inline string; the sheets named in hidden
    are hidden."""
    def row(number, cells):
        return (f'<row r="{number}">' + "".join(f'<c t="inlineStr"><is><t>{c}</t></is></c>'
                                               for c in cells) + "</row>")
    parts = make_archives.workbook_parts(
        [(name, make_archives.sheet("".join(row(i + 1, r) for i, r in enumerate(rows))))
         for name, rows in sheets],
        shared=f'<?xml version="1.0"?><sst xmlns="{make_archives.MAIN}"/>')
    for name in hidden:
        parts = [(part, data.replace(f'<sheet name="{name}"', f'<sheet name="{name}" state="hidden"'))
                 if part == "xl/workbook.xml" else (part, data) for part, data in parts]
    work = Path(tempfile.mkdtemp(prefix="tabulink-xlsx-"))
    make_archives.write_zip(work / "book.xlsx", parts)
    data = (work / "book.xlsx").read_bytes()
    shutil.rmtree(work)
    return data


# A workbook whose first sheet has one column: a note above the table on the second.
ONE_COLUMN_FIRST = xlsx([("Notes", [["read me"], ["the edges are on the next sheet"]]),
                         ("Edges", [["from", "to", "w"], ["x", "y", "1"], ["y", "z", "2"]])])

# A workbook whose first sheet is hidden: no sheet is read until one is chosen.
HIDDEN_FIRST = xlsx([("Old", [["a", "b"]]),
                     ("Edges", [["from", "to"], ["x", "y"], ["y", "z"]])], hidden=["Old"])

NODES = b"Id,Label,group,x,y\n1,Ann Lee,Physics,10,20\n2,Bob Stone,Maths,30,40\n" \
        b"3,Carla Diaz,Physics,50,0\n4,Dev Patel,Chemistry,20,10\n5,Eve Kim,Maths,0,30\n"
EDGES = b"Source,Target,Weight\n1,2,3\n2,3,1\n1,3,2\n4,1,1\n"

# name, table bytes, the page's controls, the command line's options for the same choice, and
# whether the run succeeds. The control "vertices" is a vertex table (name, bytes), chosen on the
# page and written beside the table for the command line.
CASES = [
    ("quoted.csv",
     b'author,coauthor,weight\r\n"Lee, Ann","Stone, Bob",0.1\r\n"Stone, Bob","Diaz, Carla",2\r\n'
     b'"lee, ann","stone, bob",0.2\r\n"Diaz, Carla","Lee, Ann","1,5"\r\n',
     {"weight": "3", "duplicates": "sum"},
     ["-s", "1", "-t", "2", "-w", "3", "--duplicates", "sum"], False),
    ("quoted-sums.csv",
     b'author,coauthor,weight\n"Lee, Ann","Stone, Bob",0.1\n"Stone, Bob","Diaz, Carla",2\n'
     b'"lee, ann","stone, bob",0.2\n"Diaz, Carla","Lee, Ann",1e-7\n',
     {"weight": "3", "duplicates": "sum", "directed": True},
     ["-s", "1", "-t", "2", "-w", "3", "--directed", "--duplicates", "sum"], True),
    ("utf16.txt",
     utf16("Name;Gruppe;Wert\nJürgen;Ωmega;1\nZoë;Ωmega;2\n李;Alpha;3\nJürgen;Alpha;4\n"),
     {"weight": "3"}, ["-s", "1", "-t", "2", "-w", "3"], True),
    ("decimal-comma.csv",
     "Autor;Ko-Autor;Gewicht\nLee, Ann;Müller, Jo;0,5\nMüller, Jo;Kim;1.000,25\n"
     "lee, ann;Müller, jo;2\n".encode("utf-8"),
     {"weight": "3", "decimal-comma": True, "duplicates": "max"},
     ["-s", "1", "-t", "2", "-w", "3", "--duplicates", "max", "--decimal-comma"], True),
    ("weights-text.csv", b"a,b,w\nx,y,n/a\ny,z,\"1,5\"\n", {"weight": "3", "weights-text": True},
     ["-s", "1", "-t", "2", "-w", "3", "--weights", "text"], True),
    ("ansi.csv", "Name;Gruppe\nJosé;Café\nZoë;Café\n".encode("cp1252"), {"encoding": "cp1252"},
     ["--encoding", "cp1252", "-s", "1", "-t", "2"], True),
    ("ansi-undeclared.csv", "Name;Gruppe\nJosé;Café\n".encode("cp1252"), {},
     ["-s", "1", "-t", "2"], False),
    ("ragged.csv", b"a,b\nx,y\ny,z,extra\n", {"delimiter": "comma", "ragged": True},
     ["-d", "comma", "-s", "1", "-t", "2", "--ragged"], True),
    ("ragged-refused.csv", b"a,b\nx,y\ny,z,extra\n", {"delimiter": "comma"},
     ["-d", "comma", "-s", "1", "-t", "2"], False),
    ("book.xlsx", (TOP / "tests/data/workbooks/book.xlsx").read_bytes(), {"weight": "3"},
     ["-s", "1", "-t", "2", "-w", "3"], True),
    ("book.ods", (TOP / "tests/data/workbooks/book.ods").read_bytes(),
     {"sheet": "2", "two-mode": True},
     ["--sheet", "2", "-s", "1", "-t", "2", "--two-mode"], True),
    ("titled.csv", b"Co-authors 2024\nexported by hand\na,b\nx,y\ny,z\n", {"skip": "2"},
     ["--skip", "2", "-s", "1", "-t", "2"], True),
    ("members.csv",
     b"person,club,dept\nann,chess,math\nbob,chess,art\nann,go,math\ncid,go,art\n",
     {"two-mode": True, "partition": ["3"], "mode-partition": True},
     ["-s", "1", "-t", "2", "--two-mode", "--mode-partition", "--partition", "3"], True),
    ("members-project.csv",
     b"person,club,years\nann,chess,3\nbob,chess,1\nann,go,2\n",
     {"two-mode": True, "vector": ["3"], "project": True},
     ["-s", "1", "-t", "2", "--two-mode", "--vector", "3", "--project"], True),
    ("empty-error.csv", b"a,b\nx,y\nx,\ny,z\n", {"empty": "error"}, ["-s", "1", "-t", "2"], False),
    ("empty-drop.csv", b"a,b\nx,y\nx,\ny,z\n", {"empty": "drop"},
     ["-s", "1", "-t", "2", "--empty", "drop"], True),
    ("empty-keep.csv", b"a,b\nx,y\nx,\ny,z\n", {"empty": "keep"},
     ["-s", "1", "-t", "2", "--empty", "keep"], True),
    ("loops.csv", b"a,b\nx,y\nx,x\ny,z\n", {"loops": "error"},
     ["-s", "1", "-t", "2", "--loops", "error"], False),
    ("quotes-strip.csv", b"a,b\n'Ann',\"Bob\"\nBob,Cid\n", {"quotes": "strip"},
     ["--quotes", "strip", "-s", "1", "-t", "2"], True),
    ("quotes-none.csv", b'a;b\n"Ann";Bob\nBob;"Cid\n', {"quotes": "none"},
     ["--quotes", "none", "-s", "1", "-t", "2"], True),
    ("no-trim.csv", b"a,b\nAnn , Bob\nAnn,Bob\n", {"trim": False},
     ["--no-trim", "-s", "1", "-t", "2"], True),
    ("fold-none.csv", b"a,b\nAnn,Bob\nann,bob\nBob,ann\n", {"fold": "none", "duplicates": "count"},
     ["-s", "1", "-t", "2", "--duplicates", "count", "--fold", "none"], True),
    ("append.csv", b"a,b,role\nAnn,Bob,chair\nBob,Cid,member\n",
     {"weight": "", "append": ' l "{role}" {{x}}'}, ["-s", "1", "-t", "2", "--append", ' l "{role}" {{x}}'],
     True),
    ("append-unknown.csv", b"a,b\nAnn,Bob\n", {"append": "{colour}"},
     ["-s", "1", "-t", "2", "--append", "{colour}"], False),
    ("legend.csv", b"person,club,dept,years\nann,chess,math,3\nbob,chess,art,1\nann,go,math,2\n",
     {"two-mode": True, "partition": ["3"], "vector": ["4"], "missing": "9", "legend": True},
     ["-s", "1", "-t", "2", "--two-mode", "--partition", "3", "--vector", "4", "--missing", "9",
      "--legend", "legend.legend.tsv"], True),
    ("legend-alone.csv", b"a,b\nx,y\n", {"legend": True, "missing": "2"},
     ["-s", "1", "-t", "2", "--missing", "2", "--legend", "legend-alone.legend.tsv"], False),
    ("x-alone.csv", EDGES, {"vertices": ("x-alone-nodes.csv", NODES), "x": "4"},
     ["-s", "1", "-t", "2", "--vertices", "x-alone-nodes.csv", "--key", "1", "--x", "4"], False),
    ("missing-refused.csv", b"person,club,dept\nann,chess,math\n",
     {"two-mode": True, "partition": ["3"], "missing": "x"},
     ["-s", "1", "-t", "2", "--two-mode", "--partition", "3", "--missing", "x"], False),
    ("edges.csv", EDGES,
     {"weight": "3", "vertices": ("nodes.csv", NODES), "label": "2", "partition": ["3"],
      "x": "4", "y": "5"},
     ["-s", "1", "-t", "2", "-w", "3", "--vertices", "nodes.csv", "--key", "1", "--label", "2",
      "--partition", "3", "--x", "4", "--y", "5"], True),
    ("edges-unknown.csv", EDGES + b"6,1,1\n7,2,1\n",
     {"vertices": ("nodes-few.csv", NODES), "label": "2"},
     ["-s", "1", "-t", "2", "--vertices", "nodes-few.csv", "--key", "1", "--label", "2"], False),
    ("edges-add.csv", EDGES + b"6,1,1\n",
     {"vertices": ("nodes-add.csv", NODES), "label": "2", "unknown": "add", "x": "4", "y": "5",
      "missing-xy": "center", "no-scale": True, "vertex-append": "ic {group}"},
     ["-s", "1", "-t", "2", "--vertices", "nodes-add.csv", "--key", "1", "--label", "2",
      "--unknown", "add", "--x", "4", "--y", "5", "--missing-xy", "center",
      "--vertex-append", "ic {group}", "--no-scale"], True),
    ("nodes-ansi.csv", b"a;b\nx;y\n",
     {"vertices": ("nodes-ansi-v.csv", "Id;Name\nx;José\ny;Zoë\n".encode("cp1252")),
      "vertex-encoding": "cp1252", "label": "2"},
     ["-s", "1", "-t", "2", "--vertices", "nodes-ansi-v.csv",
      "--vertex-encoding", "cp1252", "--key", "1", "--label", "2"], True),
    ("vertex-spaces.csv", b"a,b\nx,y\n",
     {"vertices": ("vertex-spaces.txt", b"id label\nx Ex\ny Why\n"), "vertex-delimiter": "space",
      "label": "2"},
     ["-s", "1", "-t", "2", "--vertices", "vertex-spaces.txt", "--vertex-delimiter", "space",
      "--key", "1", "--label", "2"], True),
    # One workbook holding both tables, chosen twice on the page.
    ("both.xlsx", (TOP / "tests/data/workbooks/book.xlsx").read_bytes(),
     {"vertices": ("both.xlsx", None), "vertex-sheet": "2", "partition": ["2"]},
     ["-s", "1", "-t", "2", "--vertices", "both.xlsx", "--vertex-sheet", "2", "--key", "1",
      "--partition", "2"], True),
    ("relations.csv", b"a,b,kind\nx,y,cites\ny,z,replies\nx,z,cites\n", {"relation": "3"},
     ["-s", "1", "-t", "2", "--relation", "3"], True),
    ("split.csv", b"a,b,kind\nx,y,cites\ny,z,replies\nx,z,cites\n",
     {"relation": "3", "split-relations": True},
     ["-s", "1", "-t", "2", "--relation", "3", "--split-relations"], True),
    ("one-column-first.xlsx", ONE_COLUMN_FIRST, {"sheet": "2", "weight": "3"},
     ["--sheet", "2", "-s", "1", "-t", "2", "-w", "3"], True),
]


# Whether the page has read the vertex table's first rows, or said why it cannot.
VERTICES_READ = ("(document.getElementById('vertices-detected').textContent.endsWith('columns') &&"
                 " !document.getElementById('key').disabled) ||"
                 " shownError()")

# Whether the page shows the network's download link.
NETWORK_SHOWN = "getComputedStyle(document.getElementById('download-net')).display !== 'none'"


# The controls that the tests set before the preview of the table, or with it.
READING = ("delimiter", "encoding", "sheet", "skip", "quotes", "trim", "vertices", "vertex-sheet",
           "vertex-delimiter", "vertex-encoding")


def set_controls(browser, controls):
    for key, value in controls.items():
        if key in READING:
            continue
        if isinstance(value, bool):
            browser.evaluate(f"{{ const box = document.getElementById('{key}');"
                             f"if (box.checked !== {json.dumps(value)}) box.click(); }}")
        elif isinstance(value, list):
            browser.evaluate(
                f"for (const o of document.getElementById('{key}').options) "
                f"o.selected = {json.dumps(value)}.includes(o.value)")
        else:
            browser.evaluate(f"{{ const c = document.getElementById('{key}');"
                             f" c.value = {json.dumps(value)};"
                             " c.dispatchEvent(new Event('change')); }")


# The command line's hints and what the page says in their place.
HINTS = [
    (re.compile(r"use --vertex-delimiter (\w+)"), r"choose the vertex table's delimiter \1"),
    (re.compile(r"; use --vertex-delimiter$", re.M), "; choose the vertex table's delimiter"),
    (re.compile(r"use --vertex-encoding ([\w-]+)"), r"choose the vertex table's encoding \1"),
    ("give the table's --vertex-encoding", "choose the vertex table's encoding"),
    (re.compile(r"--vertex-encoding ([\w-]+)"), r"the vertex table's encoding \1"),
    (re.compile(r"use -d (\w+)"), r"choose the delimiter \1 above"),
    (re.compile(r"; use -d$", re.M), "; choose the delimiter above"),
    (re.compile(r"use --encoding ([\w-]+)"), r"choose the encoding \1 above"),
    ("give the table's --encoding", "choose the encoding of the table above"),
    (re.compile(r"--encoding ([\w-]+)"), r"the encoding \1"),
    ("give --ragged to read every row by its first fields",
     'tick "Rows may have more cells than the first row"'),
    ("; use --empty=drop or --empty=keep", "; choose drop or keep for an empty cell"),
    ("; use --loops=keep or --loops=drop", "; choose keep or drop for a loop"),
    ("; use --decimal-comma for decimal commas, or --weights=text to copy weights unchecked",
     '; tick "Weights with a decimal comma" if the weights have decimal commas, or '
     '"Weights copied as they are" to take them unchecked'),
    ("use --weights=text to copy weights unchecked",
     'tick "Weights copied as they are" to take them unchecked'),
    ("use --decimal-comma for decimal commas", 'tick "Weights with a decimal comma"'),
    ("; use --unknown=add to add such names or --unknown=drop to drop their rows",
     "; choose add or drop for an edge name the vertex table lacks"),
    ("; give them or use --missing-xy=center",
     "; give them, or choose center for a vertex without coordinates"),
    ("--legend FILE lists all", "the table of the classes lists all"),
    ("--missing needs --partition or --vector",
     "a value for a vertex without one needs a partition or a vector: pick one, or empty the "
     "field"),
    ("--legend needs --partition", "a table of the classes needs a partition: pick one, or untick "
     "it"),
    ("coordinates need --x COL and --y COL (and --z COL only with both)",
     "coordinates need the columns x and y (and z only with both): choose them"),
    ("\nTry 'tabulink --help' for more information.", ""),
]


def page_text(text):
    """The command line's messages as the page words them."""
    text = text.rstrip("\n")
    for said, meant in HINTS:
        text = said.sub(meant, text) if isinstance(said, re.Pattern) else text.replace(said, meant)
    return text


def run_cli(program, work, name, data, options, vertices=None):
    folder = work / ("cli-" + name)
    folder.mkdir()
    (folder / name).write_bytes(data)
    inputs = {name}
    if vertices and vertices[0] != name:
        (folder / vertices[0]).write_bytes(vertices[1])
        inputs.add(vertices[0])
    base = name.rsplit(".", 1)[0]
    done = subprocess.run([str(program), name, "-o", base + ".net", *options], cwd=folder,
                          capture_output=True, stdin=subprocess.DEVNULL)
    files = {p.name: p.read_bytes() for p in folder.iterdir() if p.name not in inputs}
    return done.returncode, done.stderr.decode("utf-8"), files


def check_case(browser, url, program, work, case):
    name, data, controls, options, succeeds = case
    path = work / name
    path.write_bytes(data)
    vertices = controls.get("vertices")
    status, message, files = run_cli(program, work, name, data, options, vertices)
    if (status == 0) != succeeds:
        raise Failure(f"{name}: the command line exits with {status}: {message}")
    browser.load(url)
    for reading in ("delimiter", "encoding", "skip", "quotes"):  # set before the preview
        if reading in controls:
            browser.evaluate(f"document.getElementById('{reading}').value = "
                             f"'{controls[reading]}'")
    if "trim" in controls:
        browser.evaluate(f"document.getElementById('trim').checked = "
                         f"{json.dumps(controls['trim'])}")
    sheet = controls.get("sheet")
    browser.set_file(path)
    browser.wait_for("!document.getElementById('convert').disabled || "
                     "shownError()", "the preview")
    if sheet:  # offered by the preview of the workbook, which it shows again
        browser.evaluate("{ const s = document.getElementById('sheet');"
                         f" s.value = '{sheet}'; s.dispatchEvent(new Event('change')); }}")
        browser.wait_for("!document.getElementById('convert').disabled || "
                         "shownError()", "the sheet's preview")
    if vertices:
        vertex_path = work / vertices[0]
        if vertices[0] != name:
            vertex_path.write_bytes(vertices[1])
        browser.set_file(vertex_path, "#vertices")
        browser.wait_for(VERTICES_READ, "the vertex table's preview")
        for reading in ("vertex-sheet", "vertex-delimiter", "vertex-encoding"):
            if reading in controls:
                browser.evaluate(f"{{ const s = document.getElementById('{reading}');"
                                 f" s.value = '{controls[reading]}';"
                                 " s.dispatchEvent(new Event('change')); }")
                browser.wait_for(VERTICES_READ, "the vertex table's preview")
    if browser.evaluate(NETWORK_SHOWN):
        raise Failure(f"{name}: a network is offered before the conversion")
    set_controls(browser, controls)
    # A control that changes how the table reads (the decimal comma) shows the preview again; a
    # table that cannot be read even for it gets its error there, and no Convert.
    browser.wait_for("!document.getElementById('convert').disabled || "
                     "shownError()", "the preview")
    if not browser.evaluate("document.getElementById('convert').disabled"):
        browser.evaluate("document.getElementById('convert').click()")
        browser.wait_for("!document.getElementById('convert').disabled && "
                         "(document.getElementById('summary').textContent || "
                         "shownError())", "the result")
    summary = browser.evaluate("document.getElementById('summary').textContent")
    error = browser.evaluate("shownError()")
    if succeeds:
        if error or summary != page_text(message):
            raise Failure(f"{name}: the page says {summary!r} {error!r}, "
                          f"the command line {message!r}")
        base = name.rsplit(".", 1)[0]
        offered = browser.evaluate(
            "[...document.querySelectorAll('#downloads a')]"
            ".filter(a => getComputedStyle(a).display !== 'none').map(a => a.download)")
        if sorted(offered) != sorted(files):
            raise Failure(f"{name}: the page offers {offered}, "
                          f"the command line wrote {sorted(files)}")
        network = base + ".net"
        if network in files:  # not with --split-relations
            got = browser.download("#download-net", network)
            if got != files[network]:
                raise Failure(f"{name}: the page's {network} differs from the command line's")
        for other in offered:
            if other == network and network in files:
                continue
            got = browser.download(f"#downloads a[download={json.dumps(other)}]", other)
            if got != files[other]:
                raise Failure(f"{name}: the page's {other} differs from the command line's")
    else:
        if summary or error != page_text(message):
            raise Failure(f"{name}: the page says {summary!r} {error!r}, "
                          f"the command line {message!r}")
        if browser.evaluate(NETWORK_SHOWN):
            raise Failure(f"{name}: a failed run offers a network")
    print(f"ok {name}: {(summary or error).splitlines()[0]}")


def check_detection_failure(browser, url, work):
    """A table that no delimiter splits evenly: the preview says what to do."""
    path = work / "undetected.txt"
    path.write_bytes(b"one two\nthree,four,five\nsix;seven\n")
    browser.load(url)
    browser.set_file(path)
    error = browser.wait_for("shownError()", "the error")
    if "cannot detect the delimiter" not in error or "choose the delimiter above" not in error:
        raise Failure(f"undetected.txt: the page says {error!r}")
    if not browser.evaluate("document.getElementById('convert').disabled"):
        raise Failure("undetected.txt: Convert is offered without a preview")
    print(f"ok undetected.txt: {error}")


def check_wrong_delimiter(browser, url, work):
    """A delimiter that leaves one column: the page asks for another one before any run."""
    path = work / "wrong-delimiter.csv"
    path.write_bytes(b"a;b\nx;y\ny;z\n")
    browser.load(url)
    browser.evaluate("document.getElementById('delimiter').value = 'comma'")
    browser.set_file(path)
    error = browser.wait_for("shownError()", "the error")
    if error != ("With the delimiter comma the table has only one column: choose the delimiter "
                 "that separates its columns."):
        raise Failure(f"wrong-delimiter.csv: the page says {error!r}")
    if not browser.evaluate("document.getElementById('convert').disabled"):
        raise Failure("wrong-delimiter.csv: Convert is offered for one column")
    browser.evaluate("{ const d = document.getElementById('delimiter'); d.value = '';"
                     "d.dispatchEvent(new Event('change')); }")
    detected = browser.wait_for("!document.getElementById('convert').disabled && "
                                "document.getElementById('detected').textContent", "the preview")
    if "delimiter semicolon (detected)" not in detected:
        raise Failure(f"wrong-delimiter.csv: the page detects {detected!r}")
    print(f"ok wrong-delimiter.csv: {error}")


def check_sheets_offered(browser, url, work):
    """A workbook whose first sheet has one column: the page offers its sheets with their sizes
    and asks for the sheet that holds the table."""
    path = work / "notes-first.xlsx"
    path.write_bytes(ONE_COLUMN_FIRST)
    browser.load(url)
    browser.set_file(path)
    error = browser.wait_for("shownError()", "the error")
    state = browser.evaluate(
        "({shown: !document.getElementById('sheet-row').hidden,"
        " enabled: !document.getElementById('sheet').disabled,"
        " sheets: [...document.getElementById('sheet').options].map(o => o.text),"
        " chosen: document.getElementById('sheet').value,"
        " convert: !document.getElementById('convert').disabled})")
    expected = {"shown": True, "enabled": True, "chosen": "1", "convert": False,
                "sheets": ["1: Notes (2 rows with text, 1 column)",
                           "2: Edges (3 rows with text, 3 columns)"]}
    if (error != "The sheet Notes of the table has only one column: choose the sheet that holds "
                 "the table." or state != expected):
        raise Failure(f"notes-first.xlsx: the page says {error!r} and shows {state}")
    print(f"ok notes-first.xlsx: {error}")

    # A hidden first sheet: the page offers the sheets, none chosen, and reads the one chosen.
    path = work / "hidden-first.xlsx"
    path.write_bytes(HIDDEN_FIRST)
    browser.load(url)
    browser.set_file(path)
    error = browser.wait_for("shownError()", "the error")
    state = browser.evaluate(
        "({sheets: [...document.getElementById('sheet').options].map(o => o.text),"
        " chosen: document.getElementById('sheet').value,"
        " convert: !document.getElementById('convert').disabled})")
    expected = {"chosen": "", "convert": False,
                "sheets": ["Choose a sheet", "1: Old (1 row with text, 2 columns; hidden)",
                           "2: Edges (3 rows with text, 2 columns)"]}
    if (not error.startswith("tabulink: the first sheet of 'hidden-first.xlsx', 'Old', is "
                             "hidden; choose it or another sheet above") or state != expected):
        raise Failure(f"hidden-first.xlsx: the page says {error!r} and shows {state}")
    browser.evaluate("{ const s = document.getElementById('sheet'); s.value = '2';"
                     " s.dispatchEvent(new Event('change')); }")
    detected = browser.wait_for("!document.getElementById('convert').disabled && "
                                "document.getElementById('detected').textContent", "the preview")
    if "sheet Edges" not in detected:
        raise Failure(f"hidden-first.xlsx: after choosing sheet 2 the page says {detected!r}")
    print(f"ok hidden-first.xlsx: {error}")


def check_option_words(browser, url, program, work):
    """Every control that stands for an option names one of the command line's (its --help,
    written from the option table), and each value a select offers is one the option takes."""
    browser.load(url)
    controls = browser.evaluate(
        "[...document.querySelectorAll('[data-option], [data-unchecked], [data-vertex-reading]')]"
        ".map(c => ({id: c.id, words: [c.dataset.option, c.dataset.unchecked,"
        " c.dataset.vertexReading].filter(Boolean), values: c.tagName === 'SELECT' ? [...c.options].map(o => o.value)"
        " .filter(Boolean) : (c.dataset.value ? [c.dataset.value] : [])}))")
    help_text = subprocess.run([str(program), "--help"], capture_output=True, text=True,
                               check=True).stdout
    known = set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", help_text))
    unknown = [(c["id"], w) for c in controls for w in c["words"] if w not in known]
    if unknown:
        raise Failure(f"controls name options the command line lacks: {unknown}")
    table = work / "words.csv"
    table.write_bytes(b"a,b\nx,y\n")
    refused = []
    for control in controls:
        if not control["values"] or control["words"][0] in ("--sheet", "--vertex-sheet"):
            continue
        for value in control["values"]:
            done = subprocess.run([str(program), str(table), "-o", str(work / "words.net"),
                                   control["words"][0], value], capture_output=True, text=True,
                                  stdin=subprocess.DEVNULL)
            if "invalid argument" in done.stderr:
                refused.append((control["id"], value))
    if refused:
        raise Failure(f"the command line refuses values the page offers: {refused}")
    offered = {w for c in controls for w in c["words"]}
    # A long name counts as offered with its short one ("-d, --delimiter"), and --trim with
    # --no-trim ("--trim, --no-trim").
    for short, long in re.findall(r"(-[a-z]), (--[a-z][a-z0-9-]*)", help_text):
        if short in offered:
            offered.add(long)
    for long in re.findall(r"(--[a-z][a-z0-9-]*), --no-", help_text):
        if "--no-" + long[2:] in offered:
            offered.add(long)
    left = sorted(w for w in known if w.startswith("--") and w not in offered)
    print(f"ok option words: {len(offered)} options on the page, each the command line's "
          f"(not on the page: {' '.join(left)})")


def check_vertex_table_clash(browser, url, work):
    """A vertex table named as the table but another file: the page asks for another name (the
    command line in one folder could not have both); without the vertex table the run goes ahead,
    and the partitions come from the table's columns again."""
    for folder, data in (("edges", b"a,b,c\nx,y,1\n"), ("nodes", b"id,c\nx,1\ny,2\n")):
        (work / folder).mkdir()
        (work / folder / "same.csv").write_bytes(data)
    browser.load(url)
    browser.set_file(work / "edges" / "same.csv")
    browser.wait_for("!document.getElementById('convert').disabled", "the preview")
    browser.set_file(work / "nodes" / "same.csv", "#vertices")
    browser.wait_for(VERTICES_READ, "the vertex table's preview")
    sides = browser.evaluate("[...document.getElementById('partition').options].map(o => o.text)")
    browser.evaluate("document.getElementById('convert').click()")
    error = browser.wait_for("shownError()", "the error")
    if (error != "The vertex table and the table are both named same.csv: rename one of them (the "
                 "command line would read one file for both)." or sides != ["1: id", "2: c"]):
        raise Failure(f"same.csv: the page says {error!r}, offers the partitions {sides}")
    browser.evaluate("document.getElementById('vertices-clear').click()")
    state = browser.evaluate(
        "({sides: [...document.getElementById('partition').options].map(o => o.text),"
        " hidden: document.getElementById('vertex-details').hidden,"
        " convert: !document.getElementById('convert').disabled})")
    if state != {"sides": ["1: a", "2: b", "3: c"], "hidden": True, "convert": True}:
        raise Failure(f"same.csv: without the vertex table the page is in {state}")
    browser.evaluate("document.getElementById('convert').click()")
    browser.wait_for("document.getElementById('summary').textContent", "the summary")
    command = browser.evaluate("document.getElementById('command').textContent")
    if command != "tabulink same.csv -o same.net -s 1 -t 2":
        raise Failure(f"same.csv: without the vertex table the page runs {command!r}")
    print(f"ok same.csv: {error}")


def check_unreadable(browser, url, work):
    """A table removed after it was chosen: an I/O error of the table, as on a disk, and no
    network."""
    path = work / "gone.csv"
    path.write_bytes(b"a,b\nx,y\ny,z\n")
    browser.load(url)
    browser.set_file(path)
    browser.wait_for("!document.getElementById('convert').disabled", "the preview")
    path.unlink()
    browser.evaluate("document.getElementById('convert').click()")
    error = browser.wait_for("!document.getElementById('convert').disabled && "
                             "shownError()", "the error")
    expected = ("tabulink: I/O error 5 (gone.csv)\nThe file gone.csv could not be read (moved, "
                "removed or changed since it was chosen): choose it again.")
    if error != expected or browser.evaluate(NETWORK_SHOWN):
        raise Failure(f"gone.csv: the page says {error!r}")
    print(f"ok gone.csv: {error.splitlines()[0]}")


def check_cancel(browser, url, work):
    """A large table, cancelled once the run has read part of it: no network is offered."""
    path = work / "large.csv"
    rows = 1500000
    with open(path, "w") as out:
        out.write("source,target\n")
        for i in range(rows):
            out.write(f"name{i % 99991},other{(i * 7919) % 100003}\n")
    browser.load(url)
    browser.set_file(path)
    browser.wait_for("!document.getElementById('convert').disabled", "the preview")
    # Cancel is pressed from within the page the moment the progress first shows part of the table
    # read: the observer runs before the page takes the worker's next message, so the run cannot
    # finish first, however fast or slow the machine. (Polling the progress from here would catch
    # that moment only by luck.)
    browser.evaluate(
        "(() => { const p = document.getElementById('progress');"
        " const watch = new MutationObserver(() => {"
        "  if (p.dataset.read > 0 && p.value < 1) {"
        "   watch.disconnect(); window.cancelledAt = Number(p.dataset.read);"
        "   document.getElementById('cancel').click(); } });"
        " watch.observe(p, {attributes: true}); })()")
    browser.evaluate("document.getElementById('convert').click()")
    read = browser.wait_for("!document.getElementById('convert').disabled && "
                            "(window.cancelledAt || 'no progress before the end')",
                            "the end of the run")
    if not isinstance(read, (int, float)):
        raise Failure(f"large.csv: the run ended with {read}")
    state = browser.evaluate(
        "({summary: document.getElementById('summary').textContent,"
        f" offered: {NETWORK_SHOWN},"
        " convert: !document.getElementById('convert').disabled,"
        " cancel: !document.getElementById('cancel').disabled})")
    if state != {"summary": "Cancelled: nothing was written.", "offered": False, "convert": True,
                 "cancel": False}:
        raise Failure(f"large.csv: after Cancel the page is in {state}")
    # A run after the cancelled one has an engine of its own and finishes.
    browser.evaluate("document.getElementById('convert').click()")
    summary = browser.wait_for("document.getElementById('summary').textContent.startsWith("
                               "'tabulink: ') && document.getElementById('summary').textContent",
                               "the summary of the next run")
    if not browser.evaluate(NETWORK_SHOWN):
        raise Failure("large.csv: the run after Cancel offers no network")
    print(f"ok large.csv: cancelled after {read} of {path.stat().st_size} bytes; then {summary}")


def check_controls(browser, url):
    """The interface: the ids the page promises, every control with a label, and each reachable
    with the keyboard (none taken out of the tab order)."""
    browser.load(url)
    missing = browser.evaluate(
        "['table', 'source', 'target', 'weight', 'two-mode', 'directed', 'empty', 'loops',"
        " 'duplicates', 'convert', 'progress', 'cancel', 'summary', 'error', 'download-net',"
        " 'downloads'].filter(id => !document.getElementById(id))")
    unlabelled = browser.evaluate(
        "[...document.querySelectorAll('input, select, button, progress')]"
        ".filter(c => !(c.labels && c.labels.length) && !c.getAttribute('aria-label')"
        " && !c.textContent.trim()).map(c => c.id)")
    untabbable = browser.evaluate(
        "[...document.querySelectorAll('input, select, button')]"
        ".filter(c => c.tabIndex < 0).map(c => c.id)")
    kinds = browser.evaluate(
        "({table: document.getElementById('table').type,"
        " two: document.getElementById('two-mode').type,"
        " net: document.getElementById('download-net').tagName + ' ' +"
        " document.getElementById('download-net').hasAttribute('download')})")
    if missing or unlabelled or untabbable or kinds != {"table": "file", "two": "checkbox",
                                                        "net": "A true"}:
        raise Failure(f"controls: missing {missing}, unlabelled {unlabelled}, "
                      f"out of the tab order {untabbable}, {kinds}")
    print("ok controls: every id there, labelled and in the tab order")


def check_no_requests(browser, server, page, url):
    """Only the page itself was fetched, and the page asked for nothing over the network."""
    browser.pump()
    sent = [e["params"]["request"]["url"] for e in browser.events
            if e["method"] == "Network.requestWillBeSent"
            and not e["params"]["request"]["url"].startswith(("blob:", "data:"))
            and e["params"]["request"]["url"] not in (url, url.rsplit("/", 1)[0] + "/favicon.ico")]
    pages = [p for p in server.requests if p not in ("/" + page, "/favicon.ico")]
    if sent or pages:
        raise Failure(f"requests after load: {sent} {pages}")
    # Nor did the page's script fail anywhere, or the browser refuse anything it asked for.
    errors = [e["params"] for e in browser.events
              if e["method"] == "Runtime.exceptionThrown"
              or (e["method"] == "Runtime.consoleAPICalled" and e["params"]["type"] == "error")]
    if errors:
        raise Failure(f"the page's script failed: {errors}")


def take_screenshots(browser, url, folder):
    browser.load(url)
    browser.set_file(TOP / "examples" / "coauthors.csv")
    browser.wait_for("!document.getElementById('convert').disabled", "the preview")
    set_controls(browser, {"weight": "3"})
    browser.evaluate("document.getElementById('convert').click()")
    browser.wait_for("document.getElementById('summary').textContent", "the summary")
    browser.evaluate("document.activeElement.blur()")
    for dark in (False, True):
        target = Path(folder) / ("web-page-dark.png" if dark else "web-page-light.png")
        browser.screenshot(target, dark)
        print(f"wrote {target}")


def time_table(browser, url, program, table, work, runs):
    """Converts `table` in the page and with the command line on one thread, taking turns, and
    prints the median wall times (the benchmark's measure; no test uses it)."""
    page_times, native_times = [], []
    said = ""
    for _ in range(runs):
        browser.load(url)
        browser.set_file(table)
        browser.wait_for("!document.getElementById('convert').disabled", "the preview")
        start = time.monotonic()
        browser.evaluate("document.getElementById('convert').click()")
        browser.wait_for("!document.getElementById('convert').disabled && "
                         "(document.getElementById('summary').textContent || "
                         "shownError())", "the result")
        page_times.append(time.monotonic() - start)
        said = browser.evaluate("document.getElementById('summary').textContent || "
                                "shownError()")
        start = time.monotonic()
        subprocess.run([str(program), str(table), "-o", str(work / "timed.net"), "-q"],
                       check=True, env=dict(os.environ, TABULINK_THREADS="1"))
        native_times.append(time.monotonic() - start)
    page_median = sorted(page_times)[runs // 2]
    native_median = sorted(native_times)[runs // 2]
    print(f"{table.name}: page {page_median:.2f} s, command line {native_median:.2f} s "
          f"(medians of {runs}), ratio {page_median / native_median:.2f}; {said}")


def main():
    # Ended from outside (the test command's time limit), the browser and the server still go.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--program", required=True, type=Path)
    parser.add_argument("--screenshots", type=Path)
    parser.add_argument("--zip", type=Path, help="the page's zip, to open the page unpacked")
    parser.add_argument("--time", type=Path, metavar="TABLE",
                        help="only time TABLE in the page and with the command line")
    parser.add_argument("--runs", type=int, default=5, help="runs of each for --time")
    args = parser.parse_args()
    page = args.page.resolve()
    work = Path(tempfile.mkdtemp(prefix="tabulink-web-"))
    server = Server(page.parent)
    browser = None
    try:
        downloads = work / "downloads"
        downloads.mkdir()
        browser = Browser(work / "profile", downloads)
        url = f"http://127.0.0.1:{server.port}/{page.name}"
        if args.time:
            time_table(browser, url, args.program.resolve(), args.time.resolve(), work, args.runs)
            return 0
        check_controls(browser, url)
        check_option_words(browser, url, args.program.resolve(), work)
        check_sheets_offered(browser, url, work)
        for case in CASES:
            check_case(browser, url, args.program.resolve(), work, case)
            check_no_requests(browser, server, page.name, url)
        check_detection_failure(browser, url, work)
        check_wrong_delimiter(browser, url, work)
        check_vertex_table_clash(browser, url, work)
        check_unreadable(browser, url, work)
        check_cancel(browser, url, work)
        check_no_requests(browser, server, page.name, url)
        # The page opened from a folder: the unpacked zip's when given, else its own.
        folder_page = page
        if args.zip:
            with zipfile.ZipFile(args.zip) as packed:
                packed.extractall(work / "unpacked")
            folder_page = next((work / "unpacked").glob("*/index.html"))
        check_case(browser, folder_page.as_uri(), args.program.resolve(), work,
                   ("from-folder.csv", b"a,b\nx,y\ny,z\n", {}, ["-s", "1", "-t", "2"], True))
        if args.screenshots:
            take_screenshots(browser, url, args.screenshots)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        if browser:
            browser.close()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("all page tests passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
