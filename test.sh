#!/usr/bin/env bash
# ./test.sh: install what the build and the tests need, build with AddressSanitizer and
# UndefinedBehaviorSanitizer, run every test, then the thread-heavy tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
. "$root/.ci/packages.sh"
qm_install_packages test
jobs=$(nproc)

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=address >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export SDL_AUDIODRIVER=dummy
# Window tests need a display: run the whole suite inside one Xvfb server.
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$root/build/asan" --output-on-failure -j "$jobs"

cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=thread >/dev/null
# The platform and base services, the sound (the MIDI callback thread) and the start-up (the game
# and loader threads; the whole player runs under Xvfb).
cmake --build "$root/build/tsan" -j "$jobs" --target test_platform test_base test_sound test_game_window make-project quillmoor
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
ctest --test-dir "$root/build/tsan" --output-on-failure -j "$jobs" -L unit -R '^(platform|base|sound)\.'
xvfb-run -a -s "-screen 0 1024x768x24" \
  ctest --test-dir "$root/build/tsan" --output-on-failure -L window -R '^game\.'

# Benchmarks are run (Release), never asserted: each prints its figures as ratios to a peer.
cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF -DQM_BENCH=ON >/dev/null
cmake --build "$root/build/bench" -j "$jobs"
for bench in "$root"/build/bench/bench/bench_*; do
  [ -x "$bench" ] && "$bench" --benchmark_min_time=0.05
done
