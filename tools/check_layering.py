#!/usr/bin/env python3
"""Holds the code to its floors (docs/ARCHITECTURE.md, "Floors"): a file includes only headers of its
own floor or the floors below it. And the game names a stored-settings key only through
services/SettingsKeys.h: a key written out in a settings call is a fault.
Prints one line per fault and exits 1 when there is any. Usage: tools/check_layering.py [ROOT]"""
import pathlib
import re
import sys

# Bottom to top. The engine never includes game code; app/ (with app/desktop/) stands on everything.
FLOORS = ["engine", "services", "ads", "shell", "scenes", "app"]
KEYS_HEADER = "services/SettingsKeys.h"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"')
KEY_LITERAL = re.compile(r'\b(?:(?:read|write)(?:Bool|Int|Float|String)|hasKey)\(\s*"([^"]*)"')


def code_part(line):
    """The line without its // comment (a // inside a string literal is kept)."""
    quoted = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quoted = not quoted
        elif not quoted and line.startswith("//", i):
            return line[:i]
    return line


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    faults = []
    for floor, folder in enumerate(FLOORS):
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                include = INCLUDE.match(line)
                if include and include.group(1) in FLOORS and FLOORS.index(include.group(1)) > floor:
                    faults.append(f"{name}:{number}: {folder}/ includes {include.group(1)}/, a floor above it")
                if folder != "engine":
                    literal = KEY_LITERAL.search(code_part(line))
                    if literal:
                        faults.append(f"{name}:{number}: the settings key \"{literal.group(1)}\" is written "
                                      f"out; name it through {KEYS_HEADER}")
    for fault in faults:
        print(fault)
    print(f"layering: {len(faults)} fault(s)" if faults else "layering: every include keeps to its floor")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
