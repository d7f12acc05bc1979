# Sourced by scripts/sanitize and scripts/fuzz: the one sanitizer build folder
# both use, beside the build folder (build-asan, or <BUILD_DIR>-asan, so a build
# kept outside a read-only checkout keeps this one out too; $ASAN_BUILD_DIR
# names another). With clang it holds the test
# binaries and the libFuzzer targets over the same ASan+UBSan platform and
# engine, so those compile once; without clang, the tests only.
#   sanitizer_build <target>...   configures when needed, then builds
build_dir=${BUILD_DIR:-build}
asan_build=${ASAN_BUILD_DIR:-${build_dir%/}-asan}

sanitizer_build() {
  mkdir -p "$asan_build"
  # ./test's fuzz run and scripts/sanitize may build here at once: take turns.
  exec 8<"$asan_build"
  if ! flock -n 8; then
    echo "$(basename "$0"): another build is running in $asan_build; waiting for it to finish" >&2
    flock 8
  fi
  local compilers=()
  command -v clang++ >/dev/null && compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  # A folder configured before clang was installed (or with gcc, as it once
  # was) starts afresh with clang.
  if [ ! -f "$asan_build/build.ninja" ] || { [ ${#compilers[@]} -gt 0 ] &&
      ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang' "$asan_build/CMakeCache.txt"; }; then
    source scripts/ccache-launcher.sh
    cmake --fresh -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZC_SANITIZE=ON \
      "${compilers[@]}" "${launcher[@]}" >/dev/null
  fi
  cmake --build "$asan_build" --target "$@"
  exec 8<&-
}
