#!/usr/bin/env bash
# Installs what Quorvel needs, builds everything and runs every test: once in the normal build and
# once in a build with the address and undefined-behaviour sanitizers, where any report fails.
# QUORVEL_SKIP_SANITIZERS=1 leaves the second pass out on a developer's machine (never in CI).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
build=${QUORVEL_BUILD_DIR:-$top/build}
sanitized=""
if [ "${QUORVEL_SKIP_SANITIZERS:-}" != "1" ] || [ "${CI:-}" = "true" ]; then
  sanitized=$build-asan
  QUORVEL_SANITIZE=1 QUORVEL_BUILD_DIR=$sanitized "$top/scripts/build.sh"
fi
# Tests that need a window get a private X server. -noreset: without it the server resets
# whenever its last client leaves, and connections made meanwhile are dropped.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 91 120); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1280x900x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
    break
  done
fi
trap '[ -n "$xvfb_pid" ] && kill $xvfb_pid 2>/dev/null || true' EXIT
# GTK in tests: no accessibility bus or virtual file systems to wait for on a bare server.
export NO_AT_BRIDGE=1 GIO_USE_VFS=local GSETTINGS_BACKEND=memory
# No session bus either: without an address libdbus forks to autolaunch one inside every started
# program, and a child forked while other threads allocate can hang in the sanitizer's allocator.
export DBUS_SESSION_BUS_ADDRESS=disabled:
(cd "$build" && ctest --output-on-failure -j"$(nproc)" "$@")
if [ -n "$sanitized" ]; then
  # Folders add options of their own to these (see QUORVEL_ASAN_OPTIONS in tests/).
  export ASAN_OPTIONS=detect_leaks=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$top/tests/sanitizer/lsan.supp
  (cd "$sanitized" && ctest --output-on-failure -j"$(nproc)" "$@")
fi
