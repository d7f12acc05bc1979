# Sourced by the scripts that configure a build folder: sets `launcher` to the
# CMake arguments that compile through ccache, when it is installed. Paths are
# hashed relative to this checkout, so another clone of the project (CI's, a
# worktree) reuses what this one compiled.
launcher=()
if command -v ccache >/dev/null; then
  _ccache="env;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=1;ccache"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER="$_ccache" -DCMAKE_C_COMPILER_LAUNCHER="$_ccache")
fi
