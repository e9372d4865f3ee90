#!/usr/bin/env bash
# Configures and builds into build/ (or $QUORVEL_BUILD_DIR); QUORVEL_SANITIZE=1 builds with
# the address and undefined-behaviour sanitizers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_BUILD_DIR:-$top/build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
sanitize=OFF
[ "${QUORVEL_SANITIZE:-}" = "1" ] && sanitize=ON
cmake -S "$top" -B "$build" -G Ninja -DQUORVEL_WERROR=$werror -DQUORVEL_SANITIZE=$sanitize >/dev/null
cmake --build "$build" "$@"
