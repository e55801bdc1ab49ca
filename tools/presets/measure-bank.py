#!/usr/bin/env python3
"""Measures what each factory preset does to a mix and to a drum loop.

Makes the two test signals (16 s at 48 kHz, stereo, the same every run),
renders each through every preset with the render tool and prints the table
that docs/presets.md carries:

    tools/presets/measure-bank.py build/quorvel-render > table.md
"""
import json
import math
import random
import re
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RATE = 48000
SECONDS = 16
BEAT = 0.5  # 120 beats per minute


def drums(t, rng_noise):
    """Kick on 1 and 3, snare on 2 and 4, eighth-note hats."""
    beat = t / BEAT
    position = beat % 1.0
    since = position * BEAT
    bar_beat = int(beat) % 4
    out = 0.0
    if bar_beat in (0, 2):  # kick: a falling sine with a fast decay
        phase = 2 * math.pi * (45 * since + 60 * (1 - math.exp(-since * 30)) / 30)
        out += 0.95 * math.sin(phase) * math.exp(-since * 9)
    else:  # snare: tone and noise
        out += 0.45 * math.sin(2 * math.pi * 190 * since) * math.exp(-since * 25)
        out += 0.55 * rng_noise * math.exp(-since * 18)
    hat_since = (beat * 2 % 1.0) * BEAT / 2
    out += 0.12 * rng_noise * math.exp(-hat_since * 60)
    return out


def mix(t, rng_noise):
    """Drums under a bass line, a chord pad and a lead."""
    bar = int(t / (4 * BEAT)) % 4
    roots = [55.0, 43.65, 49.0, 41.2][bar]
    bass = 0.35 * math.tanh(2.0 * math.sin(2 * math.pi * roots * t))
    pad = sum(0.07 * math.sin(2 * math.pi * roots * 4 * ratio * t) for ratio in (1, 1.26, 1.5))
    lead = 0.12 * math.sin(2 * math.pi * roots * 8 * (1.5 if int(t / BEAT) % 2 else 1) * t)
    return 0.8 * drums(t, rng_noise) + bass + pad + lead


class SoftNoise:
    """White noise through two one-pole low-passes (about 5 kHz): a snare's
    or a hat's rush, without the band edge that makes peaks between samples."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.a = self.b = 0.0

    def next(self):
        self.a += 0.5 * (self.random.uniform(-1, 1) - self.a)
        self.b += 0.5 * (self.a - self.b)
        return 2.5 * self.b


def write(path, signal):
    noises = [SoftNoise(7), SoftNoise(8)]
    samples = []
    for i in range(RATE * SECONDS):
        t = i / RATE
        samples.append(signal(t, noises[0].next()))
        samples.append(signal(t + 0.0003, noises[1].next()))
    # Scaled to peak at -1 dBFS, as a mix handed on for mastering.
    scale = 10 ** (-1 / 20) / max(abs(value) for value in samples)
    frames = bytearray()
    for value in samples:
        frames += struct.pack("<i", int(round(value * scale * 8388607)))[:3]
    with wave.open(str(path), "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(3)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: measure-bank.py RENDER_TOOL")
    tool = sys.argv[1]
    names = [re.split(" {2,}", line)[0] for line in
             subprocess.run([tool, "--list-presets"], check=True, capture_output=True,
                            text=True).stdout.splitlines()]
    with tempfile.TemporaryDirectory() as folder:
        sources = {"mix": Path(folder) / "mix.wav", "drum loop": Path(folder) / "drums.wav"}
        write(sources["mix"], mix)
        write(sources["drum loop"], drums)
        print("| preset | material | loudness change | true peak in → out | "
              "louder at equal peak | samples at the ceiling |")
        print("|---|---|---|---|---|---|")
        for name in names:
            for material, source in sources.items():
                result = subprocess.run(
                    [tool, str(source), "-o", str(Path(folder) / "out.wav"), "-q", "--json",
                     "--preset", name], check=True, capture_output=True, text=True)
                summary = json.loads(result.stdout)
                inp, out = summary["input"], summary["output"]
                gained = inp["peakToLoudnessRatioLu"] - out["peakToLoudnessRatioLu"]
                print(f"| {name} | {material} | {summary['loudnessChangeLu']:+.1f} LU | "
                      f"{inp['truePeakDbtp']:.1f} → {out['truePeakDbtp']:.1f} dBTP | "
                      f"{gained:+.1f} LU | {100 * summary['shareAtCeiling']:.1f} % |")


if __name__ == "__main__":
    main()
