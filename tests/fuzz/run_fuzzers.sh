#!/usr/bin/env bash
# Builds the libFuzzer targets (and only them: the tests are off in this tree) with clang and
# fuzzes each for the given number of seconds.
#   tests/fuzz/run_fuzzers.sh 30
set -euo pipefail
seconds=${1:-30}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
CC=clang-19 CXX=clang++-19 cmake -S "$root" -B "$build" -G Ninja -DZANTO_FUZZ=ON \
  -DZANTO_BUILD_TESTS=OFF -DZANTO_BUILD_GTK=OFF -DZANTO_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target url_fuzz jwt_fuzz pending_login_fuzz sign_in_callback_fuzz semver_fuzz \
  manifest_fuzz minisign_fuzz
# The seed corpus is only read; what the fuzzer finds goes to a scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/url"
"$build/tests/fuzz/url/url_fuzz" -max_len=4096 -max_total_time="$seconds" -print_final_stats=1 \
  "$scratch/url" "$root/tests/fuzz/url/corpus"
mkdir -p "$scratch/jwt"
"$build/tests/fuzz/jwt/jwt_fuzz" -max_len=8192 -max_total_time="$seconds" -print_final_stats=1 \
  "$scratch/jwt" "$root/tests/fuzz/jwt/corpus"
mkdir -p "$scratch/pending_login"
"$build/tests/fuzz/pending_login/pending_login_fuzz" -max_len=4096 -max_total_time="$seconds" \
  -print_final_stats=1 "$scratch/pending_login" "$root/tests/fuzz/pending_login/corpus"
mkdir -p "$scratch/sign_in_callback"
"$build/tests/fuzz/sign_in_callback/sign_in_callback_fuzz" -max_len=4096 \
  -max_total_time="$seconds" -print_final_stats=1 "$scratch/sign_in_callback" \
  "$root/tests/fuzz/sign_in_callback/corpus"
# The updater's readers; a manifest may need more room than a URL to reach its deeper branches.
for target in semver manifest minisign; do
  mkdir -p "$scratch/$target"
  "$build/tests/fuzz/updater/${target}_fuzz" -max_len=8192 -max_total_time="$seconds" \
    -print_final_stats=1 "$scratch/$target" "$root/tests/fuzz/updater/corpus/$target"
done
