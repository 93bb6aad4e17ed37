#!/usr/bin/env bash
# The chat panel over the desktop shell's bridge, in the real window under
# Xvfb (called by run.sh). Usage: chat-shell.sh <tarvio binary>
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec node "$here/chat-shell.mjs" "$@"
