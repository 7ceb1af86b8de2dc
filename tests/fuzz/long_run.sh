#!/usr/bin/env bash
# A long fuzzing run: every fuzzer at once, one process each, for the given
# time. The corpus each one grows is kept in <build>/fuzz-corpus/<fuzzer>
# (the committed seeds are only read), so later runs go on from there; what
# a fuzzer finds is left beside it as <fuzzer>-crash-* (or -leak-, -timeout-,
# -oom-), and the run fails.
#
# The fuzzers are those of the fuzzing build (preset fuzz: clang++, the
# sanitizers), made in the given folder.
#
#   tests/fuzz/long_run.sh [seconds per fuzzer, default 1800] [build dir, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-1800}
build=${2:-build/fuzz}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target zel_fuzzers -j "$(nproc)"

fuzzers=(key_decoder line_editor reader charset_probe)
pids=()
dict=()
[[ -f tests/fuzz/keys.dict ]] && dict=(-dict=tests/fuzz/keys.dict)
for name in "${fuzzers[@]}"; do
  corpus=$build/fuzz-corpus/$name
  mkdir -p "$corpus"
  seeds=()  # read only; the first corpus folder is the one a fuzzer adds to
  [[ -d tests/fuzz/corpus/$name ]] && seeds=("tests/fuzz/corpus/$name")
  "$build/tests/fuzz/zel_${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "${dict[@]}" -artifact_prefix="$corpus-" \
    "$corpus" "${seeds[@]}" >"$corpus.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!fuzzers[@]}"; do
  name=${fuzzers[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FAILED (see $build/fuzz-corpus/$name.log)"; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-corpus/$name.log")
  units=$(find "$build/fuzz-corpus/$name" -maxdepth 1 -type f | wc -l)
  printf '%-12s %12s executions in %ss, corpus %s inputs: %s\n' "$name" "${runs:-?}" "$seconds" "$units" "$result"
done
exit $failed
