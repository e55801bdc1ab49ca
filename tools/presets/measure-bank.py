#!/usr/bin/env python3
"""Measures what each factory preset does to real recordings.

Renders every track that tools/presets/fetch-tracks.sh fetches from
Debian's packages through every preset with the render tool and prints the
table that docs/presets.md carries:

    tools/presets/measure-bank.py build/quorvel-render > table.md
"""
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

FETCH = Path(__file__).with_name("fetch-tracks.sh")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: measure-bank.py RENDER_TOOL [TRACK_FOLDER]")
    tool = sys.argv[1]
    folder = Path(sys.argv[2] if len(sys.argv) == 3 else subprocess.run(
        ["sh", str(FETCH)], check=True, capture_output=True, text=True).stdout.strip())
    tracks = sorted(folder.iterdir())
    names = [re.split(" {2,}", line)[0] for line in
             subprocess.run([tool, "--list-presets"], check=True, capture_output=True,
                            text=True).stdout.splitlines()]
    print("| preset | track | in | loudness change | true peak | sample peak | "
          "samples at the ceiling |")
    print("|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as out:
        for name in names:
            result = subprocess.run(
                [tool, *map(str, tracks), "-o", out + "/", "--format", "wav", "-q", "--json",
                 "--preset", name], check=True, capture_output=True, text=True)
            for track, summary in zip(tracks, json.loads(result.stdout)):
                inp, outp = summary["input"], summary["output"]
                print(f"| {name} | {track.stem} | {inp['integratedLufs']:.1f} LUFS, "
                      f"{inp['truePeakDbtp']:+.1f} dBTP | {summary['loudnessChangeLu']:+.1f} LU | "
                      f"{outp['truePeakDbtp']:+.2f} dBTP | {outp['samplePeakDbfs']:+.2f} dBFS | "
                      f"{100 * summary['shareAtCeiling']:.2f} % |")


if __name__ == "__main__":
    main()
