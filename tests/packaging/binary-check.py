#!/usr/bin/env python3
"""Holds a shipped Linux binary to what loads on any current distribution.

    binary-check.py BINARY [--also LIBRARY ...] [--exports SYMBOL ...]

  * the libraries it needs are glibc's own (and any --also, which a program
    takes from the system by a name every distribution's package keeps);
  * no symbol it takes from glibc is newer than GLIBC_2.35 (Debian 12,
    Ubuntu 22.04 LTS);
  * it exports exactly the --exports symbols (a plug-in's entry points; a
    program none), and no GNU unique symbol, which would keep it loaded.

Every fault is printed, naming the library or symbol; the exit status is 1
when there is one, 2 when the binary cannot be read.
"""
import argparse
import re
import subprocess
import sys

GLIBC_FLOOR = (2, 35)
GLIBC_LIBRARIES = {
    "libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0", "librt.so.1",
    "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1",
}
# What the C library's start-up files and the linker put into a program.
PROGRAM_SYMBOLS = {"_IO_stdin_used", "__bss_start", "_edata", "_end", "__bss_start__", "__end__",
                   "_bss_end__", "__bss_end__"}


def readelf(binary, *options):
    result = subprocess.run(["readelf", "-W", *options, binary], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"binary check: cannot read {binary}: {result.stderr.strip()}")
    return result.stdout


def needed_libraries(binary):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf(binary, "-d"))


def dynamic_symbols(binary):
    """(name, version, binding, defined) of each dynamic symbol."""
    symbols = []
    for line in readelf(binary, "--dyn-syms").splitlines():
        fields = line.split()
        if len(fields) < 8 or not fields[0].rstrip(":").isdigit():
            continue
        binding, section, name = fields[4], fields[6], fields[7]
        if not name:
            continue
        base, _, version = name.partition("@")
        symbols.append((base, version.lstrip("@").split(" ")[0], binding, section != "UND"))
    return symbols


def glibc_version(version):
    match = re.fullmatch(r"GLIBC_(\d+)\.(\d+)(?:\.(\d+))?", version)
    return tuple(int(part) for part in match.groups() if part is not None) if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("binary")
    parser.add_argument("--also", nargs="*", default=[], help="further libraries a program may need")
    parser.add_argument("--exports", nargs="*", default=[], help="the only symbols it may export")
    arguments = parser.parse_args()

    faults = []
    needed = needed_libraries(arguments.binary)
    allowed = GLIBC_LIBRARIES | set(arguments.also)
    faults += [f"needs {library}, which is not glibc's" for library in needed if library not in allowed]

    symbols = dynamic_symbols(arguments.binary)
    newest = (0, 0)
    for name, version, binding, defined in symbols:
        number = glibc_version(version)
        if number is None:
            continue
        newest = max(newest, number)
        if number > GLIBC_FLOOR and not defined:
            faults.append(f"takes {name} from {version}, newer than glibc "
                          f"{'.'.join(map(str, GLIBC_FLOOR))}")

    exported = set()
    for name, version, binding, defined in symbols:
        if not defined or binding == "LOCAL":
            continue
        if binding == "UNIQUE":
            faults.append(f"exports the GNU unique symbol {name}, which keeps it from unloading")
        # A program's copies of glibc's data (stderr, environ) carry glibc's version.
        if glibc_version(version) is None and name not in PROGRAM_SYMBOLS:
            exported.add(name)
    wanted = set(arguments.exports)
    unwanted = sorted(exported - wanted)
    faults += [f"exports {name}" for name in unwanted[:10]]
    if len(unwanted) > 10:
        faults.append(f"... and {len(unwanted) - 10} more of its own symbols")
    faults += [f"does not export {name}" for name in sorted(wanted - exported)]

    exports = ", ".join(sorted(exported)) if len(exported) <= 10 else f"{len(exported)} symbols"
    print(f"{arguments.binary}: needs {', '.join(needed) or 'nothing'}; newest glibc symbol "
          f"GLIBC_{'.'.join(map(str, newest))}; exports {exports or 'nothing'}")
    for fault in faults:
        print(f"  {fault}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
