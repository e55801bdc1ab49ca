#!/usr/bin/env bash
# Runs the tests in named stages, each in a build tree of its own:
#   tsan     the test suite and both soaks built with ThreadSanitizer (with
#            JUCE's own assertions and leak checks compiled in, so that they
#            fail tests)
#   asan     a clang build with AddressSanitizer (LeakSanitizer on) and
#            UndefinedBehaviorSanitizer: the suite, the fuzz targets' corpora
#            replayed, and both soaks
#   fuzz     each fuzz target fuzzed briefly (QUORVEL_FUZZ_RUNS inputs, 10000
#            by default) in the asan stage's tree
#   windows  the Windows DLLs' tests under Wine (skipped with
#            QUORVEL_SKIP_WINDOWS=1)
#   arm64    the Linux arm64 deliverables' tests under qemu-user (skipped
#            with QUORVEL_SKIP_ARM64=1)
#   release  the release build's full suite through CTest
#
#   tools/test.sh              every stage, in this order (as CI runs it)
#   tools/test.sh release      only the release suite; any stages, any order
#   tools/test.sh release -R Lv2
#                              only the tests whose names match, in the named
#                              stages (no soak, no fuzzing)
# Only what the named stages need is installed.
#
# The soaks (many instances under load, on the processor and through the
# CLAP layer) run for QUORVEL_SOAK_SECONDS, 60 by default. Each stage's time
# is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

all_stages=(tsan asan fuzz windows arm64 release)
stages=()
filter=()
while [ $# -gt 0 ]; do
    case $1 in
    -R)
        [ $# -ge 2 ] || { echo "tools/test.sh: -R needs a pattern" >&2; exit 2; }
        filter=(-R "$2")
        shift 2
        ;;
    *)
        [[ " ${all_stages[*]} " == *" $1 "* ]] || {
            echo "tools/test.sh: no stage '$1' (stages: ${all_stages[*]})" >&2
            exit 2
        }
        stages+=("$1")
        shift
        ;;
    esac
done
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

# The cross toolchains only for the stages that use them.
skip_windows=${QUORVEL_SKIP_WINDOWS:-0} skip_arm64=${QUORVEL_SKIP_ARM64:-0}
wants windows || skip_windows=1
wants arm64 || skip_arm64=1
QUORVEL_SKIP_WINDOWS=$skip_windows QUORVEL_SKIP_ARM64=$skip_arm64 tools/setup-debian.sh
: "${QUORVEL_SOAK_SECONDS:=60}"
ubsan_suppressions="$PWD/tests/sanitizers/ubsan.supp"
lsan_suppressions="$PWD/tests/sanitizers/lsan.supp"

stage_tsan() {
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_SANITIZER=thread \
        -DQUORVEL_JUCE_CHECKS=ON -DQUORVEL_FORMATS=Standalone -DQUORVEL_BUILD_AAX=OFF \
        -DQUORVEL_BUILD_LV2=OFF -DQUORVEL_BUILD_BENCH=OFF
    # The test programs and what they load or run.
    cmake --build build-tsan --target quorvel-tests quorvel-clap-tests quorvel-soak quorvel-render \
        Quorvel_CLAP
    echo "== ThreadSanitizer run"
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
    (cd build-tsan && ctest --output-on-failure -j2 "${filter[@]}")
    [ ${#filter[@]} -eq 0 ] || return 0
    echo "== Soak under ThreadSanitizer for $QUORVEL_SOAK_SECONDS s, then through the CLAP layer"
    build-tsan/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS"
    build-tsan/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS" --clap
    unset TSAN_OPTIONS
}

build_fuzz_tree() {
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUORVEL_SANITIZER=address,undefined -DQUORVEL_FUZZ=ON \
        -DQUORVEL_FORMATS=VST3 -DQUORVEL_BUILD_AAX=OFF -DQUORVEL_BUILD_BENCH=OFF
    cmake --build build-fuzz
}

stage_asan() {
    build_fuzz_tree
    echo "== AddressSanitizer and UndefinedBehaviorSanitizer run, fuzz corpora included"
    export LSAN_OPTIONS="suppressions=$lsan_suppressions:print_suppressions=0"
    (cd build-fuzz && ASAN_OPTIONS="halt_on_error=1:detect_leaks=1" \
        UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ubsan_suppressions" \
        ctest --output-on-failure -j2 "${filter[@]}")
    [ ${#filter[@]} -eq 0 ] || return 0
    echo "== Soak under AddressSanitizer and LeakSanitizer for $QUORVEL_SOAK_SECONDS s, then through the CLAP layer"
    # A small quarantine: the freed memory that ASan holds back to catch late
    # uses would otherwise read as growth.
    for mode in "" --clap; do
        ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:quarantine_size_mb=8" \
            UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$ubsan_suppressions" \
            build-fuzz/quorvel-soak --seconds "$QUORVEL_SOAK_SECONDS" $mode
    done
}

stage_fuzz() {
    [ ${#filter[@]} -eq 0 ] || { echo "== Fuzzing skipped (a test filter was given)"; return 0; }
    build_fuzz_tree
    export LSAN_OPTIONS="suppressions=$lsan_suppressions:print_suppressions=0"
    # A fixed seed and number of inputs make the run repeatable; the time
    # limit only bounds it.
    echo "== Fuzzing each target for ${QUORVEL_FUZZ_RUNS:=10000} inputs (seed ${QUORVEL_FUZZ_SEED:=1})"
    export QUORVEL_FUZZ_RUNS QUORVEL_FUZZ_SEED
    for target in tests/fuzz/corpus/*/; do
        tools/fuzz.sh "$(basename "$target")" 300 2>&1 | tail -n 12
    done
}

release_tree() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build
}

stage_windows() {
    if [ "${QUORVEL_SKIP_WINDOWS:-0}" = 1 ]; then
        echo "== Windows skipped (QUORVEL_SKIP_WINDOWS=1)"
        return
    fi
    release_tree # its render tool makes the reference
    tools/windows/build.sh
    echo "== Windows DLLs under Wine"
    # One at a time: the tests share one Wine prefix.
    (cd build-win && ctest --output-on-failure -j1 "${filter[@]}")
}

stage_arm64() {
    if [ "${QUORVEL_SKIP_ARM64:-0}" = 1 ]; then
        echo "== arm64 skipped (QUORVEL_SKIP_ARM64=1)"
        return
    fi
    release_tree # its render tool and description writer serve the cross build
    tools/arm64/build.sh
    echo "== Linux arm64 deliverables under qemu-user"
    (cd build-arm64 && ctest --output-on-failure -j2 "${filter[@]}")
}

stage_release() {
    release_tree
    echo "== Test suite"
    (cd build && ctest --output-on-failure -j2 "${filter[@]}")
}

times=()
for stage in "${stages[@]}"; do
    started=$SECONDS
    "stage_$stage"
    times+=("$stage $((SECONDS - started)) s")
done
echo "== Stage times"
printf '%s\n' "${times[@]}"
