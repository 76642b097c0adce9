#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one in turn for the given
# number of seconds (default 60), keeping its corpus in build-fuzz/corpus/<target>/. Saved inputs in
# fuzz/regressions/<target>/ are replayed first. Fails when any target finds a crash.
#   scripts/fuzz.sh [seconds [target...]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [seconds [target...]]" >&2; exit 2; }

# What the top-level configure needs, plus clang and its sanitizer and libFuzzer runtime.
pkgs=(cmake make pkg-config clang-14 libclang-rt-14-dev qtbase5-dev libqt5serialport5-dev
  libqwt-qt5-dev libudev-dev qtwebengine5-dev libjs-leaflet libsodium-dev libfftw3-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DPELMORA_FUZZ=ON -DPELMORA_BUILD_TESTS=OFF -DPELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target pelmora_fuzzers -j"$(nproc)"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_framedecoder fuzz_conversions fuzz_carpixels fuzz_scope fuzz_textlines fuzz_nmea fuzz_autoanswer fuzz_telnet fuzz_gpssources)
failed=()
summary=()
for t in "${targets[@]}"; do
  exe="$build/fuzz/$t"
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  log="$build/logs/$t.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  regressions=(fuzz/regressions/"$t"/*)
  if [ -e "${regressions[0]}" ]; then
    echo "== $t: replaying ${#regressions[@]} saved input(s)"
    if ! "$exe" "${regressions[@]}" >"$log.replay" 2>&1; then
      echo "   a saved input still fails, see $log.replay"
      failed+=("$t (saved input)")
    fi
  fi
  # The channel program needs long inputs to reach the capacity of a channel: take them from the
  # start instead of letting libFuzzer grow the length slowly.
  extra=()
  [ "$t" = fuzz_scope ] && extra=(-len_control=0 -max_len=512)
  echo "== $t: fuzzing for ${seconds}s"
  status=0
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -rss_limit_mb=4096 \
    "${extra[@]}" -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n1 || true)
  line="$t: ${execs:-?} executions, ${rate:-?}/s, ${cov:-no coverage line}, corpus $(find "$corpus" -type f | wc -l)"
  if [ "$status" -ne 0 ]; then
    line+=" -- FAILED (exit $status), see $log and $artifacts/"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|check failed)' "$log" | head -n 5 || true
    failed+=("$t")
  fi
  echo "   $line"
  summary+=("$line")
done

echo
echo "Fuzzing summary (${seconds}s per target):"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
