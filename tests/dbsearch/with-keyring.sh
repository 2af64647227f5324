#!/usr/bin/env bash
# Runs the given test command inside its own session bus with an unlocked,
# throw-away keyring (its files in a temporary home).
set -euo pipefail
export QUARVEL_KEYRING_SESSION=1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  printf "%s" throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  "$@"; status=$?
  exit $status' bash "$@"
