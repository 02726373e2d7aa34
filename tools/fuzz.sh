#!/usr/bin/env bash
# Builds the libFuzzer targets of the file readers with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60) on its corpus.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#
# Seeds come from tests/fuzz/corpus/<target>/ and are only read. Inputs found during a run are
# kept outside the repository in FUZZ_CORPUS/<target>/, so that every run goes on from what the
# runs before it found; crashing inputs go to build-fuzz/artifacts/<target>/. Exits non-zero when
# a target finds a crash, a leak, a timeout or a failed check.
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_JOBS (build jobs, default 2),
# FUZZ_CORPUS (kept corpora, default ${XDG_CACHE_HOME:-~/.cache}/parlovex-fuzz), TMPDIR (scratch
# files of the targets, default /dev/shm).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
  echo "usage: tools/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
all_targets=(table xml_section qip contacts text_file number date_time settings dictionary
  cli_options params version_text time_zone hand_over)
targets=("${@:-${all_targets[@]}}")
build=${FUZZ_BUILD:-build-fuzz}
jobs=${FUZZ_JOBS:-2}
corpora=${FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/parlovex-fuzz}

tools/install-deps.sh fuzz

if [ ! -f "$build/build.ninja" ]; then
  cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build" -j "$jobs"

export LC_ALL=C.UTF-8
# The targets write their input to scratch files; a memory file system keeps that fast.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
  program="$build/fuzz_$target"
  if [ ! -x "$program" ]; then
    echo "No fuzz target $target" >&2
    failed+=("$target")
    continue
  fi
  work="$corpora/$target"
  artifacts="$build/artifacts/$target/"
  mkdir -p "$work" "$artifacts"
  log="$build/fuzz_$target.log"
  echo "== fuzz_$target: ${seconds} s"
  if "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "tests/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tail -2 || true
    echo "   corpus: $(find "$work" -type f | wc -l) inputs in $work"
  else
    echo "fuzz_$target FAILED (log: $log, inputs: $artifacts)"
    grep -E "ERROR|Fuzz check failed|runtime error|SUMMARY" "$log" | head -5 || true
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "Fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing: no problem found in ${#targets[@]} targets (${seconds} s each)."
