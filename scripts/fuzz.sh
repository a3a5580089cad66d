#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs each (or the ones named) for a chosen
# time: bash scripts/fuzz.sh [seconds-per-target] [target ...]. New inputs go to build-fuzz/corpus/<target> (the
# seeds in fuzz/<target>/corpus are read, never written); a crash is saved in build-fuzz/findings/<target>/ and
# ends the script with a failure. Copy a fixed finding into fuzz/<target>/corpus so the regression run keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh >/dev/null

seconds="${1:-60}"
shift || true
all=(premium_payload pool_templates remote_documents update_feed address_input services_file relay_request relay_answer)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"${TAMBERLYNE_JOBS:-$(nproc)}" --target tb_fuzzers

status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  echo "== $target: ${seconds}s"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target/" "build-fuzz/corpus/$target" "fuzz/$target/corpus" \
    2>"build-fuzz/findings/$target.log" || { status=1; echo "   finding: see build-fuzz/findings/$target.log"; }
  grep -E '^stat::number_of_executed_runs|^#[0-9]+.*DONE' "build-fuzz/findings/$target.log" | tail -2 || true
done
exit "$status"
