#!/usr/bin/env bash
# Fuzzes every reader of outside bytes for longer than CI does: FUZZ_SECONDS per target (600 unless
# told), the three targets side by side, growing the corpora kept in build-fuzz. Then replays the
# corpora through a build with source coverage (build-fuzz-cov) and prints the lines and functions
# they reach, file by file, for the runtime and the companion.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-600}"
targets=(fuzz_ini fuzz_picture fuzz_markup)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPANION_FUZZ=ON \
  -DCOMPANION_QT=OFF -DFUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz --parallel 6 --target "${targets[@]}"
ctest --test-dir build-fuzz --output-on-failure --parallel 3 -R '^fuzz_' --timeout $((seconds + 600))

echo "== coverage of the corpora"
# llvm-cov and llvm-profdata come with the llvm package, or versioned beside clang.
PATH="$PATH:$(ls -d /usr/lib/llvm-*/bin 2>/dev/null | sort -V | tail -n 1)"
if ! command -v llvm-profdata >/dev/null || ! command -v llvm-cov >/dev/null; then
  echo "llvm-profdata and llvm-cov not found (Debian package llvm): no coverage report"
  exit 0
fi
coverage="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B build-fuzz-cov -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOMPANION_FUZZ=ON \
  -DCOMPANION_QT=OFF -DCMAKE_C_FLAGS="$coverage" -DCMAKE_CXX_FLAGS="$coverage" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build build-fuzz-cov --parallel 6 --target "${targets[@]}"
profiles="$PWD/build-fuzz-cov/profiles"
rm -rf "$profiles" && mkdir -p "$profiles"
for t in "${targets[@]}"; do
  # Each input of the corpus run once, as files named on the command line.
  find "$PWD/build-fuzz/tests/fuzz" -path "*/$t-corpus/*" -type f -print0 |
    LLVM_PROFILE_FILE="$profiles/$t-%p.profraw" xargs -0 -r "build-fuzz-cov/bin/$t" >/dev/null 2>&1
  llvm-profdata merge -sparse "$profiles/$t"-*.profraw -o "$profiles/$t.profdata"
  echo "-- $t"
  llvm-cov report "build-fuzz-cov/bin/$t" -instr-profile="$profiles/$t.profdata" \
    runtime/src runtime/picture/src runtime/markup/src companion
done
