#!/usr/bin/env bash
# The Debian package as a user meets it: its contents and declared
# dependencies, then installed with apt-get, used from the installed paths
# (the commands, the bridge, the window under Xvfb), and removed again with
# nothing of it left behind. Needs root (or sudo without a password).
# Usage: run.sh <tarvio_VERSION_ARCH.deb>
# Prints "N passed, N failed" last and exits non-zero on a failure.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
deb="$(realpath "${1:?usage: run.sh <tarvio_VERSION_ARCH.deb>}")"
example="$root/tests/page/fixtures/sketch-pad.md"

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "package test skipped: no apt-get or dpkg-deb here"
  exit 0
fi
SUDO=()
if [ "$(id -u)" != 0 ]; then
  if sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
  else
    echo "package test skipped: installing a package needs root or sudo without a password"
    exit 0
  fi
fi
# WHY: another apt run (an install of the project's packages) may hold the
# lock for a while; wait for it rather than fail.
APT=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300)

work="$(mktemp -d)"
# WHY: apt reads a local package as its own unprivileged user; the folder
# and the copy must be readable to it.
chmod 755 "$work"
cp "$deb" "$work/" && chmod 644 "$work/$(basename "$deb")"
pkgfile="$work/$(basename "$deb")"
extracted="$work/contents"
dpkg-deb -x "$pkgfile" "$extracted"
version="$(dpkg-deb -f "$pkgfile" Version)"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok - $1"; }
not_ok() { failed=$((failed + 1)); echo "not ok - $1"; [ -n "${2:-}" ] && echo "$2" | sed 's/^/  /'; }
# check NAME COMMAND...: runs the command, its output shown when it fails.
check() {
  local name="$1" out
  shift
  if out="$("$@" 2>&1)"; then ok "$name"; else not_ok "$name" "$out"; fi
}

installed() { dpkg-query -W -f='${Status}' tarvio 2>/dev/null | grep -q "install ok installed"; }
package_list() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}:${Architecture}\n' | grep '^ii' | sort; }

# A tarvio installed before the test (by its user) is installed again at the
# end, from this build; one the test installed goes whatever happens.
was_installed=0
installed && was_installed=1
ours_installed=0
cleanup() {
  if [ "$ours_installed" = 1 ] && [ "$was_installed" = 0 ]; then
    "${APT[@]}" purge tarvio >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- the package file ---------------------------------------------------

depends="$(dpkg-deb -f "$pkgfile" Depends)"
echo "# $(basename "$deb"): $(du -k "$pkgfile" | cut -f1) KiB, Depends: $depends"
check "the package is named tarvio, for this machine's architecture" \
  test "$(dpkg-deb -f "$pkgfile" Package) $(dpkg-deb -f "$pkgfile" Architecture)" = "tarvio $(dpkg --print-architecture)"

# The libraries the programs link, as dpkg-shlibdeps declares them.
depends_names="$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")"
for lib in libc6 libstdc++6 libgtk-3-0 libwebkit2gtk-4.1-0 libjavascriptcoregtk-4.1-0 libglib2.0-0; do
  check "it depends on $lib, which its programs link" grep -qxF "$lib" <<<"$depends_names"
done
check "it depends on the HTTP library the bridge links" grep -qE '^libcpp-httplib[0-9.]+$' <<<"$depends_names"

files=(
  usr/bin/tarvio
  usr/libexec/tarvio/tarvio-cli
  usr/libexec/tarvio/tarvio-desktop
  usr/libexec/tarvio/tarvio-serve
  usr/share/applications/tarvio.desktop
  usr/share/metainfo/io.github.tarvio.Tarvio.metainfo.xml
  usr/share/man/man1/tarvio.1.gz
  usr/share/doc/tarvio/README.md
  usr/share/doc/tarvio/examples/sketch-pad.md
)
for f in "${files[@]}"; do check "it holds /$f" test -s "$extracted/$f"; done
for f in usr/bin/tarvio usr/libexec/tarvio/tarvio-{cli,desktop,serve}; do
  check "/$f is a program without debugging sections" \
    bash -c "test -x '$extracted/$f' && ! readelf -S '$extracted/$f' | grep -q '\.debug_info'"
done
for size in 16 24 32 48 64 128 256 512; do
  icon="$extracted/usr/share/icons/hicolor/${size}x${size}/apps/tarvio.png"
  check "the ${size} x ${size} icon is that size" \
    test "$(identify -format '%w %h' "$icon" 2>&1)" = "$size $size"
done

check "the launcher entry is valid" desktop-file-validate "$extracted/usr/share/applications/tarvio.desktop"
check "the AppStream metadata is valid" \
  appstreamcli validate --no-net "$extracted/usr/share/metainfo/io.github.tarvio.Tarvio.metainfo.xml"
check "the AppStream metadata's newest release is the package's version" \
  test "$(grep -o -m1 '<release version="[^"]*"' "$extracted/usr/share/metainfo/io.github.tarvio.Tarvio.metainfo.xml")" = "<release version=\"$version\""
check "the AppStream metadata launches the installed launcher entry" \
  grep -q '<launchable type="desktop-id">tarvio.desktop</launchable>' "$extracted/usr/share/metainfo/io.github.tarvio.Tarvio.metainfo.xml"

# The manual page: well-formed, and a section for every command the help lists.
manpage="$work/tarvio.1"
gzip -dc "$extracted/usr/share/man/man1/tarvio.1.gz" >"$manpage"
check "the manual page reads without a warning" \
  bash -c "! LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z '$manpage' 2>&1 | grep ."
for command in serve check brief fmt export mcp; do
  check "the manual page has a section on tarvio $command" grep -q "^\.SS tarvio $command\b" "$manpage"
done

# --- installed ----------------------------------------------------------

before="$(package_list)"
if [ "$was_installed" = 1 ]; then echo "# tarvio $(dpkg-query -W -f='${Version}' tarvio) was installed already; it is replaced by this build and installed again at the end"; fi
if out="$("${APT[@]}" install --reinstall "$pkgfile" 2>&1)"; then
  ours_installed=1
  ok "apt-get installs the package"
else
  not_ok "apt-get installs the package" "$out"
  echo "$passed passed, $failed failed"
  exit 1
fi
after_install="$(package_list)"
# What apt brought in besides tarvio goes again at the end.
pulled="$(comm -13 <(echo "$before") <(echo "$after_install") | awk '{print $2}' | grep -v '^tarvio:' | tr '\n' ' ')"
[ -n "$pulled" ] && echo "# apt also installed: $pulled"

check "the installed version is the package's" test "$(dpkg-query -W -f='${Version}' tarvio)" = "$version"
check "tarvio is on PATH as /usr/bin/tarvio" test "$(command -v tarvio)" = /usr/bin/tarvio
check "tarvio --version prints the version" test "$(/usr/bin/tarvio --version 2>&1)" = "Tarvio ${version%%-*}"
for f in usr/bin/tarvio usr/libexec/tarvio/tarvio-{cli,desktop,serve}; do
  check "every library /$f links is installed" bash -c "! ldd /$f | grep -F 'not found'"
done
# The worked example calls a capability it lacks, to show what check reports.
check "tarvio check reports the worked example's broken call, with status 1" bash -c '
  out="$(/usr/bin/tarvio check "$1")"; status=$?
  echo "$out"
  test $status = 1 && grep -Eq "^$1:[0-9]+: error: call Cache\.flush: no capability named Cache$" <<<"$out"' _ "$example"
check "tarvio check passes the worked example without that call" bash -c '
  sed "s/ \[Cache\.flush\]//" "$1" >"$2/fixed.md" && /usr/bin/tarvio check "$2/fixed.md"' _ "$example" "$work"
check "tarvio check fails a design with a broken name, with status 1" bash -c '
  printf "## Block: A\nextends: Nowhere\n" >"$1/broken.md"
  /usr/bin/tarvio check "$1/broken.md"; test $? = 1' _ "$work"
check "tarvio brief writes the worked example's brief" \
  bash -c "/usr/bin/tarvio brief '$example' | grep -q 'Sketch Pad'"
check "the manual page is found by man" test "$(man -w tarvio 2>&1)" = /usr/share/man/man1/tarvio.1.gz
check "tarvio serve from the installed paths serves the page" bash -c '
  log="$1/serve.log"
  /usr/bin/tarvio serve --port 0 >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do grep -q "^Tarvio is being served at" "$log" && break; sleep 0.1; done
  url="$(sed -n "s/^Tarvio is being served at //p" "$log")"
  node -e "fetch(process.argv[1]).then((r) => r.text()).then((t) => process.exit(t.includes(\"<title>Tarvio</title>\") ? 0 : 1))" "${url}index.html"
  status=$?
  kill $pid; wait $pid 2>/dev/null
  test $status = 0' _ "$work"

# The window, under its own Xvfb, with a home of its own.
window_log="$work/window.log"
(
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  # WHY: Xvfb has no GPU; WebKit's DMA-BUF renderer would paint nothing there.
  export WEBKIT_DISABLE_DMABUF_RENDERER=1
  cd "$work" && timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" \
    node "$here/window.mjs" /usr/bin/tarvio /usr/libexec/tarvio/tarvio-desktop "$work"
) >"$window_log" 2>&1
sed 's/^/  window: /' "$window_log"
last="$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$window_log" | tail -1)"
if [ -n "$last" ] && [ "$(echo "$last" | cut -d' ' -f3)" = 0 ]; then
  ok "the installed window opens and shows the page"
else
  not_ok "the installed window opens and shows the page"
fi

# --- removed ------------------------------------------------------------

dpkg-query -L tarvio | while read -r p; do [ -d "$p" ] || echo "$p"; done >"$work/owned.txt"
if out="$("${APT[@]}" purge tarvio $pulled 2>&1)"; then
  ours_installed=0
  ok "apt-get removes the package"
else
  not_ok "apt-get removes the package" "$out"
fi
check "dpkg knows no tarvio any more" bash -c "! dpkg-query -W -f='\${Status}' tarvio 2>/dev/null | grep -q installed"
check "no file of the package is left" bash -c '
  test -s "$1" || { echo "dpkg listed no files"; exit 1; }
  left=0
  while read -r f; do if [ -e "$f" ]; then echo "left: $f"; left=1; fi; done <"$1"
  test $left = 0' _ "$work/owned.txt"
check "its own folders are gone" bash -c '! ls -d /usr/libexec/tarvio /usr/share/doc/tarvio 2>/dev/null'
check "the machine has the packages it had before" \
  diff <(echo "$before" | grep -v ' tarvio:') <(package_list)

if [ "$was_installed" = 1 ]; then
  if "${APT[@]}" install "$pkgfile" >/dev/null 2>&1; then
    echo "# tarvio installed again, as it was before the test (now this build's $version)"
  else
    not_ok "tarvio installed again, as it was before the test"
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
