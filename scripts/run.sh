#!/usr/bin/env bash
# Does everything on a fresh machine: installs what is missing, builds, makes the demo office
# when there is none, and runs the system's main job on it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZYM_BUILD_DIR:-$root/build}
office=${ZYM_DEMO_OFFICE:-$root/demo-office}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

if [[ -e "$office/.zym-demo-office" ]]; then
  echo "Demo office already in place: $office (left as it is)"
else
  "$build_dir/demo/zym-demo-office" "$office"
fi
