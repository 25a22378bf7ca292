#!/usr/bin/env bash
# Configures and builds the whole project into build/ (warnings are errors here).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZYM_BUILD_DIR:-$root/build}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/zym-ccache}

jobs=$(nproc)
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${ZYM_BUILD_TYPE:-RelWithDebInfo} -DZYM_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
