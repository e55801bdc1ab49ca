#!/usr/bin/env bash
# Runs every test: a ThreadSanitizer build of the test suite first (with
# JUCE's own assertions and leak checks compiled in, so that they fail tests),
# then a clang build with AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer that runs the suite, replays the fuzz targets'
# corpora and fuzzes each target briefly (QUORVEL_FUZZ_RUNS inputs, 10000 by
# default), then the Windows DLLs' tests under Wine (unless
# QUORVEL_SKIP_WINDOWS=1), then the Linux arm64 deliverables' tests under
# qemu-user (unless QUORVEL_SKIP_ARM64=1), then the release build's full suite
# through CTest.
# Both sanitizer trees also run the soak program (many instances under load)
# for QUORVEL_SOAK_SECONDS, 60 by default, on the processor and through the
# CLAP layer.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-debian.sh

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZER=thread -DQUORVEL_JUCE_CHECKS=ON \
    -DQUORVEL_FORMATS=Standalone -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_LV2=OFF \
    -DQUORVEL_BUILD_BENCH=OFF
cmake --build build-tsan --target quorvel-tests quorvel-clap-tests quorvel-soak
echo "== ThreadSanitizer run"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
(cd build-tsan && ctest --output-on-failure -j2)
echo "== Soak under ThreadSanitizer for ${QUORVEL_SOAK_SECONDS:=60} s, then through the CLAP layer"
build-tsan/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS"
build-tsan/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS" --clap
unset TSAN_OPTIONS

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEL_SANITIZER=address,undefined -DQUORVEL_FUZZ=ON \
    -DQUORVEL_FORMATS=VST3 -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_BENCH=OFF
cmake --build build-fuzz
echo "== AddressSanitizer and UndefinedBehaviorSanitizer run, fuzz corpora included"
ubsan_suppressions="$PWD/tests/sanitizers/ubsan.supp"
lsan_suppressions="$PWD/tests/sanitizers/lsan.supp"
export LSAN_OPTIONS="suppressions=$lsan_suppressions:print_suppressions=0"
(cd build-fuzz && ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
    UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ubsan_suppressions" \
    ctest --output-on-failure -j2)
echo "== Soak under AddressSanitizer and LeakSanitizer for $QUORVEL_SOAK_SECONDS s, then through the CLAP layer"
# A small quarantine: the freed memory that ASan holds back to catch late
# uses would otherwise read as growth.
for mode in "" --clap; do
    ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:quarantine_size_mb=8" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ubsan_suppressions" \
        build-fuzz/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS" $mode
done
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

if [ "${QUORVEL_SKIP_ARM64:-0}" != 1 ]; then
    tools/arm64/build.sh
    echo "== Linux arm64 deliverables under qemu-user"
    (cd build-arm64 && ctest --output-on-failure -j2)
fi

echo "== Test suite"
(cd build && ctest --output-on-failure -j2)
