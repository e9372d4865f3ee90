#!/usr/bin/env bash
# Installs what Quorvel needs, builds it and starts it. Arguments are files to open.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" --target quorvel
exec "${QUORVEL_BUILD_DIR:-$top/build}/src/app/quorvel" "$@"
