#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs each (or the ones named) for a chosen
# time: bash scripts/fuzz.sh [seconds-per-target] [target ...]; TAMBERLYNE_FUZZ_PARALLEL=N runs up to N targets at
# once (default 1). New inputs go to build-fuzz/corpus/<target> (the seeds in fuzz/<target>/corpus are read, never
# written); a crash is saved in build-fuzz/findings/<target>/ and ends the script with a failure. To keep what a run
# found, merge it into the seeds, which adds the fewest inputs that reach every branch the seeds miss:
#   build-fuzz/fuzz/fuzz_<target> -set_cover_merge=1 -use_counters=0 fuzz/<target>/corpus build-fuzz/corpus/<target>
# and copy a fixed finding into fuzz/<target>/corpus too, so the regression run keeps it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian 12's default clang (14) cannot build the relay's coroutines with the fuzzer's coverage instrumentation;
# clang 16 from the same release can.
clang_version=16
packages=(
  cmake ninja-build pkg-config clang-$clang_version libclang-rt-$clang_version-dev
  libglib2.0-dev libsigc++-3.0-dev libcurl4-openssl-dev libssl-dev libsecret-1-dev libasio-dev
  nlohmann-json3-dev libcpp-httplib-dev libgtest-dev libgmock-dev
)
bash scripts/install-packages.sh "${packages[@]}"

seconds="${1:-60}"
shift || true
all=(premium_payload pool_templates remote_documents update_feed address_input services_file relay_request relay_answer)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
parallel="${TAMBERLYNE_FUZZ_PARALLEL:-1}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Only the neutral libraries: no fuzz target reads anything through GTK.
CC=clang-$clang_version CXX=clang++-$clang_version cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTB_FUZZ=ON -DTAMBERLYNE_GTK=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"${TAMBERLYNE_JOBS:-$(nproc)}" --target tb_fuzzers

# One target's run; its figures are printed when it ends, so that runs side by side do not mix their lines.
fuzz_target() {
  local target="$1" log="build-fuzz/findings/$1.log" result=0
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target/" "build-fuzz/corpus/$target" "fuzz/$target/corpus" \
    2>"$log" || result=$?
  echo "== $target: ${seconds}s"
  [ "$result" -eq 0 ] || echo "   finding: see $log"
  grep -E '^#[0-9]+.*DONE|^Done [0-9]+ runs|^stat::new_units_added' "$log" || true
  return "$result"
}

status=0
pids=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  fuzz_target "$target" &
  pids+=($!)
done
# wait on a pid gives its status even when wait -n above already collected it.
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
