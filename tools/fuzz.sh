#!/usr/bin/env bash
# Runs one fuzz target for a while:  tools/fuzz.sh TARGET SECONDS
# TARGET is one of fuzz-state, fuzz-vst3-state, fuzz-aax-chunk, fuzz-clap-state,
# fuzz-render-audio, fuzz-render-state (built in build-fuzz by tools/test.sh).
# It starts from the committed corpus, keeps what it learns in
# build-fuzz/fuzz-corpus/TARGET, and leaves any failing input in
# build-fuzz/fuzz-findings/TARGET; it exits non-zero when it finds one.
# QUORVEL_FUZZ_SEED and QUORVEL_FUZZ_RUNS fix the random seed and the number
# of inputs, so that a run can be repeated exactly (the test script does).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: tools/fuzz.sh TARGET SECONDS" >&2; exit 2; }
[ $# -eq 2 ] || usage
target=$1
seconds=$2
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "fuzz: SECONDS must be a positive whole number, got '$seconds'" >&2; exit 2; }
[ -d "tests/fuzz/corpus/$target" ] || { echo "fuzz: no target '$target' (see tests/fuzz/corpus)" >&2; exit 2; }
binary="build-fuzz/fuzz/$target"
[ -x "$binary" ] || { echo "fuzz: $binary is not built; run tools/test.sh first" >&2; exit 2; }

corpus="build-fuzz/fuzz-corpus/$target"
findings="build-fuzz/fuzz-findings/$target"
mkdir -p "$corpus" "$findings"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"
repeatable=()
[ -z "${QUORVEL_FUZZ_SEED:-}" ] || repeatable+=(-seed="$QUORVEL_FUZZ_SEED")
[ -z "${QUORVEL_FUZZ_RUNS:-}" ] || repeatable+=(-runs="$QUORVEL_FUZZ_RUNS")
"$binary" "$corpus" "tests/fuzz/corpus/$target" "${repeatable[@]}" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$findings/" -close_fd_mask=1
