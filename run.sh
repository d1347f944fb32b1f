#!/usr/bin/env bash
# ./run.sh [PROJECT-FOLDER [FILE]]: install what the build needs, build in Release and play the
# project in PROJECT-FOLDER (by default the generated test project), optionally starting FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
. "$root/.ci/packages.sh"
qm_install_packages
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=OFF >/dev/null
cmake --build "$root/build/release"

project=${1:-}
if [ -z "$project" ]; then
  project="$root/build/project"
  if [ -x "$root/build/release/tools/make-project/make-project" ]; then
    "$root/build/release/tools/make-project/make-project" "$project" >/dev/null
  else
    mkdir -p "$project"
  fi
fi
[ -d "$project" ] || { echo "error: $project is not a folder" >&2; exit 1; }
cd "$project"
shift || true
exec "$root/build/release/quillmoor" "$@"
