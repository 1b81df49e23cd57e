#!/usr/bin/env python3
"""Names every include that crosses a forbidden edge between the program's layers; exits 1 when there is one.

One folder is one library and one layer, and a folder uses only the layers it may use: the table below, the
same as the libraries' links in the CMake files (kanorive_layer ... USES).
"""
import pathlib
import re
import sys

MAY_USE = {
    "core": [],
    "json": ["core"],
    "net": ["core"],
    "catalogue": ["core", "json", "net"],
    "playback": ["core"],
    "hls": ["core", "net", "playback"],
    "window": ["core", "json", "net", "catalogue", "playback"],
    "app": ["core", "json", "net", "catalogue", "playback", "window"],
    "serve": ["core"],
    "recorder": ["core", "json", "net", "catalogue", "playback", "hls", "serve"],
}
# Folders of the project that no layer may include from.
OTHERS = ["tests", "bench", "fuzz", "tools"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]*"', re.MULTILINE)


def forbidden_edges(root):
    found = []
    for layer, allowed in MAY_USE.items():
        for path in sorted((root / layer).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
                target = match.group(1)
                if target == layer or target in allowed:
                    continue
                if target in MAY_USE or target in OTHERS:
                    line = path.read_text(encoding="utf-8").count("\n", 0, match.start()) + 1
                    found.append(f"{path.relative_to(root)}:{line}: {layer} may not use {target}")
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    edges = forbidden_edges(root)
    for edge in edges:
        print(edge)
    print(f"layers: {len(edges)} forbidden includes")
    return 1 if edges else 0


if __name__ == "__main__":
    sys.exit(main())
