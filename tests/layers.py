#!/usr/bin/env python3
"""Names every include that crosses a forbidden edge between the program's layers, and every type that two
headers of the program define under one name; exits 1 when there is one.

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
    "window": ["core", "json", "net", "catalogue", "playback", "hls"],
    "app": ["core", "json", "net", "catalogue", "playback", "window"],
    "archive": ["core", "json", "catalogue"],
    "serve": ["core", "json", "catalogue", "archive"],
    "recording": ["core", "json", "net", "catalogue", "playback", "hls", "archive"],
    "live": ["core", "json", "net", "catalogue", "playback", "hls", "archive", "recording"],
    "cli": ["core", "json", "net", "catalogue", "archive", "recording"],
    "commands": ["core", "json", "net", "catalogue", "playback", "hls", "archive", "serve", "recording", "live",
                 "cli"],
    "recorder": ["core", "cli", "commands"],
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


# A struct or class defined at namespace level in a header (not a forward declaration).
DEFINITION = re.compile(r"^(?:struct|class) ([A-Za-z_][A-Za-z0-9_]*)\b[^;]*$", re.MULTILINE)


def twice_defined(root):
    """Two layers linked into one program may not define one type differently: the linker keeps one of their
    inline members for both, and the other's objects are then built by the wrong constructor."""
    where = {}
    for layer in MAY_USE:
        for path in sorted((root / layer).rglob("*.h")):
            for match in DEFINITION.finditer(path.read_text(encoding="utf-8")):
                where.setdefault(match.group(1), []).append(str(path.relative_to(root)))
    return [f"{name} is defined in {' and '.join(paths)}" for name, paths in sorted(where.items()) if len(paths) > 1]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    edges = forbidden_edges(root)
    for edge in edges:
        print(edge)
    print(f"layers: {len(edges)} forbidden includes")
    clashes = twice_defined(root)
    for clash in clashes:
        print(clash)
    print(f"layers: {len(clashes)} types defined twice")
    return 1 if edges or clashes else 0


if __name__ == "__main__":
    sys.exit(main())
