#!/usr/bin/env bash
# Does everything on a fresh machine: installs what is missing (with the peers `mu` and `notmuch`
# and `/usr/bin/time`), builds, and runs the office benchmark, which prints the agent's import,
# its run with no new mail and its filing beside the peers on the same Maildir, with ratios.
#
#     bash scripts/bench.sh            # offices of 1,000 and 10,000 messages
#     bash scripts/bench.sh --scale    # and one of 100,000 for the scaling figures
#
# Other options go to bench_office as they stand (--messages N, --runs K, --agent PATH, --folder DIR).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${ZYM_BUILD_DIR:-$root/build}

bash "$root/scripts/setup.sh" notmuch time
bash "$root/scripts/build.sh"

"$build_dir/bench/bench_office" "$@"
