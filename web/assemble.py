#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the page together into one HTML file: the style sheet and the page's script inline, and the
worker's source (emscripten's module, with the wasm inside, then web/worker.js) as a string that
the page turns into a Blob for its workers.

    assemble.py WEB_FOLDER TABULINK_JS OUTPUT_HTML
"""
import json
import sys
from pathlib import Path


def inline_script(code):
    # "</script" would end the element early; "<\/" is the same text in a JavaScript string.
    return code.replace("</", "<\\/")


def main():
    web, engine, output = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
    page = (web / "index.html").read_text(encoding="utf-8")
    style = (web / "style.css").read_text(encoding="utf-8")
    worker = (engine.read_text(encoding="utf-8") + "\n"
              + (web / "worker.js").read_text(encoding="utf-8"))
    script = (web / "page.js").read_text(encoding="utf-8")
    pieces = {
        '<link rel="stylesheet" href="style.css">': "<style>\n" + style + "</style>",
        '<script src="engine.js"></script>':
            "<script>\nconst TABULINK_WORKER_SOURCE = " + inline_script(json.dumps(worker))
            + ";\n</script>",
        '<script src="page.js"></script>': "<script>\n" + inline_script(script) + "</script>",
    }
    for placeholder, text in pieces.items():
        if placeholder not in page:
            sys.exit(f"assemble.py: {placeholder} is missing from the page")
        page = page.replace(placeholder, text)
    output.write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main()
