#!/usr/bin/env bash
# Runs every test: a ThreadSanitizer build of the test suite first (with
# JUCE's own assertions and leak checks compiled in, so that they fail tests),
# then a clang build with AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer that runs the suite, replays the fuzz targets'
# corpora and fuzzes each target briefly (QUORVEL_FUZZ_RUNS inputs, 10000 by
# default), then the Windows DLLs' tests under Wine (unless
# QUORVEL_SKIP_WINDOWS=1), then the release build's full suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZER=thread -DQUORVEL_JUCE_CHECKS=ON \
    -DQUORVEL_FORMATS=Standalone -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_BENCH=OFF
cmake --build build-tsan --target quorvel-tests
echo "== ThreadSanitizer run"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --output-on-failure -j2)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_SANITIZER=address,undefined -DQUORVEL_FUZZ=ON \
    -DQUORVEL_FORMATS=VST3 -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_BENCH=OFF
cmake --build build-fuzz
echo "== AddressSanitizer and UndefinedBehaviorSanitizer run, fuzz corpora included"
ubsan_suppressions="$PWD/tests/sanitizers/ubsan.supp"
lsan_suppressions="$PWD/tests/sanitizers/lsan.supp"
(cd build-fuzz && ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
    LSAN_OPTIONS="suppressions=$lsan_suppressions:print_suppressions=0" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ubsan_suppressions" \
    ctest --output-on-failure -j2)
# A fixed seed and number of inputs make the run repeatable; the time limit
# only bounds it.
echo "== Fuzzing each target for ${QUORVEL_FUZZ_RUNS:=10000} inputs (seed ${QUORVEL_FUZZ_SEED:=1})"
export QUORVEL_FUZZ_RUNS QUORVEL_FUZZ_SEED
for target in tests/fuzz/corpus/*/; do
    tools/fuzz.sh "$(basename "$target")" 300 2>&1 | tail -n 12
done

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build

if [ "${QUORVEL_SKIP_WINDOWS:-0}" != 1 ]; then
    tools/windows/build.sh
    echo "== Windows DLLs under Wine"
    # One at a time: the tests share one Wine prefix.
    (cd build-win && ctest --output-on-failure -j1)
fi

echo "== Test suite"
(cd build && ctest --output-on-failure -j2)
