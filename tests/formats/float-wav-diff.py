"""Compares the samples of two 32-bit float WAV files, for the scripts that
hold one render to another.

  float-wav-diff.py A B                  equal in length and every sample
  float-wav-diff.py A B --as-long-as C   equal for as many samples as C has

Exits 0 when equal; otherwise says how many samples differ and by how much,
and exits 1.
"""

import math
import struct
import sys


def samples(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        kind, size = struct.unpack_from("<4sI", data, at)
        if kind == b"data":
            body = data[at + 8:at + 8 + size]
            return struct.unpack("<%df" % (len(body) // 4), body)
        at += 8 + size + (size & 1)
    sys.exit(f"{path}: no data chunk")


def main(arguments):
    a, b = samples(arguments[0]), samples(arguments[1])
    if len(arguments) == 4 and arguments[2] == "--as-long-as":
        length = len(samples(arguments[3]))
        if len(a) < length or len(b) < length:
            sys.exit(f"{arguments[0]} or {arguments[1]}: shorter than {length} samples")
        a, b = a[:length], b[:length]
    elif len(a) != len(b):
        sys.exit(f"{arguments[0]}: {len(a)} samples, {arguments[1]} {len(b)}")
    diffs = [abs(x - y) for x, y in zip(a, b) if x != y]
    if not diffs:
        return 0
    worst = max(diffs)
    print(f"{arguments[0]}: {len(diffs)} of {len(a)} samples differ from {arguments[1]}, "
          f"by at most {worst:.3g} ({20 * math.log10(worst):.1f} dBFS)")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
