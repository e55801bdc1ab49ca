#!/usr/bin/env python3
"""Checks that the compiler vectorises the hot loops for this build's target.

The hot loops are in the functions marked QUORVEL_VECTOR_CLONES (on x86-64
those are compiled for AVX2 as well; elsewhere the one copy has to be
vectorised by the compiler on its own). Each source file is compiled again
with its own command from the build's compile_commands.json, and GCC's report
(-fopt-info-vec-optimized) must name a vectorised loop in each of them.

    vectorised-check.py COMPILE_COMMANDS.json FOLDER

checks every .cpp file under FOLDER that marks a function.
"""
import glob
import json
import os
import re
import shlex
import subprocess
import sys


def hot_functions(source):
    """(first line, last line) of each function marked QUORVEL_VECTOR_CLONES."""
    lines = open(source, encoding="utf-8").read().splitlines()
    functions = []
    for number, line in enumerate(lines):
        if "QUORVEL_VECTOR_CLONES" not in line or line.lstrip().startswith("#"):
            continue
        end = next((n for n in range(number + 1, len(lines)) if lines[n] == "}"), None)
        if end is None:
            sys.exit(f"{source}:{number + 1}: cannot find the end of the marked function")
        functions.append((number + 1, end + 1))
    return functions


def report(entry):
    """GCC's vectorisation notes for one compile_commands.json entry."""
    arguments = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    if "-o" in arguments:
        at = arguments.index("-o")
        del arguments[at : at + 2]
    arguments += ["-fopt-info-vec-optimized", "-o", "/dev/null"]
    done = subprocess.run(arguments, cwd=entry["directory"], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"compiling {entry['file']} failed:\n{done.stderr}")
    return done.stderr


def main():
    commands = json.load(open(sys.argv[1], encoding="utf-8"))
    sources = [
        os.path.abspath(path)
        for path in sorted(glob.glob(os.path.join(sys.argv[2], "**", "*.cpp"), recursive=True))
        if "QUORVEL_VECTOR_CLONES" in open(path, encoding="utf-8").read()
    ]
    if not sources:
        sys.exit(f"no function under {sys.argv[2]} is marked QUORVEL_VECTOR_CLONES")
    failed = False
    for source in sources:
        entry = next((e for e in commands if e["file"] == source), None)
        if entry is None:
            sys.exit(f"{source} is not compiled in this build")
        notes = report(entry)
        name = source.rsplit("/", 1)[-1]
        functions = hot_functions(source)
        vectorised = [
            (int(line), int(width))
            for line, width in re.findall(
                rf"{re.escape(name)}:(\d+):\d+: optimized: loop vectorized using (\d+) byte vectors", notes)
        ]
        for first, last in functions:
            inside = sorted({(line, width) for line, width in vectorised if first <= line <= last})
            # 16 bytes is a whole NEON or SSE register: four floats at once.
            if any(width >= 16 for _, width in inside):
                loops = ", ".join(f"line {line} ({width}-byte vectors)" for line, width in inside)
                print(f"{name}:{first}: vectorised: {loops}")
            else:
                print(f"{name}:{first}: NOT vectorised four floats at a time")
                failed = True
    sys.exit(1 if failed else 0)


main()
