#!/usr/bin/env bash
# Windowed tests of the desktop shell under Xvfb. Usage: run.sh <tarvio binary>
# Prints "N passed, N failed" last and exits non-zero on a failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$(realpath "${1:?usage: run.sh <tarvio binary>}")"

work="$(mktemp -d)"
chmod 700 "$work"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
# WHY: Xvfb has no GPU; WebKit's DMA-BUF renderer would paint nothing there.
export WEBKIT_DISABLE_DMABUF_RENDERER=1
# WHY: no portal runs here; GTK's own file dialogs are what the test types into.
export GTK_USE_PORTAL=0
# WHY: no session bus either; the file dialogs keep their settings in memory.
export GSETTINGS_BACKEND=memory

passed=0
failed=0
# Runs one suite under its own Xvfb and adds its closing "N passed, N failed"
# line to the totals (a suite without one counts as one test).
suite() {
  local log="$work/suite.log"
  xvfb-run -a -s "-screen 0 1600x1000x24" "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local last
  last="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$log" | tail -1)"
  if [ -n "$last" ]; then
    passed=$((passed + $(echo "$last" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$last" | cut -d' ' -f3)))
    if [ "$rc" != 0 ] && [ "$(echo "$last" | cut -d' ' -f3)" = 0 ]; then failed=$((failed + 1)); fi
  elif [ "$rc" = 0 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}

suite node "$here/window.mjs" "$binary" "$work/files"
suite node "$here/files.mjs" "$binary" "$work/designs"
suite node "$here/follow.mjs" "$binary" "$work/followed"
# Other windowed suites (the chat panel's) take the binary as their argument.
for extra in "$here"/chat-*.sh; do
  [ -x "$extra" ] && suite "$extra" "$binary"
done

# WHY: WebKit's helper processes outlive the window briefly; wait for ours so
# the next test starts on a quiet machine.
for _ in $(seq 50); do
  busy=0
  for pid in $(pgrep -f 'WebKit(Web|Network|GPU)Process' || true); do
    if grep -qz "^HOME=$HOME\$" "/proc/$pid/environ" 2>/dev/null; then busy=1; fi
  done
  [ "$busy" = 0 ] && break
  sleep 0.1
done
rm -rf "$work"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
