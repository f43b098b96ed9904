#!/usr/bin/env bash
# Checks the Debian packages of ./run package: lintian finds no error in them,
# and each program, unpacked with dpkg-deb -x into a temporary root, starts
# offscreen from there and finds the data its package installed.
#   check-packages.sh SOURCE BUILD DRIVER PACKAGE.deb...
# DRIVER is the sign-in driver (ClientDriver.cpp) preloaded into the client and Warden.
set -euo pipefail
src=$1 build=$2 driver=$3
shift 3
debs=("$@")
[ ${#debs[@]} -eq 4 ] || { echo "expected the four packages, got: ${debs[*]}" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmar-package-check.XXXXXX")
server=$build/store/server/velmar-fbserver
server_root=$build/fbpackage
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  "$server" stop --root "$server_root" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

step "lintian"
lintian --fail-on error "${debs[@]}"

root=$work/root
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
for f in usr/bin/velmar usr/bin/warden usr/bin/ziduvodev usr/bin/velmar-storedb \
  usr/share/velmar/Reports/blanks.xml usr/share/applications/velmar.desktop \
  usr/share/icons/hicolor/scalable/apps/velmar.svg lib/systemd/system/ziduvodev.service; do
  [ -e "$root/$f" ] || fail "$f is not in the packages"
done

# The programs see only the unpacked tree: no build folder beside them, an
# empty data home (no shop's own templates), settings of their own.
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

step "velmar-storedb create on the private server"
"$server" start --root "$server_root" >/dev/null
port=$(sed -n 's/^port=//p' "$server_root/server.env")
ISC_PASSWORD=$(sed -n 's/^password=//p' "$server_root/server.env")
export ISC_PASSWORD
db=$work/store.fdb
"$root/usr/bin/velmar-storedb" create "$db" --host 127.0.0.1 --port "$port" --user SYSDBA
"$root/usr/bin/velmar-storedb" upgrade "$db" --host 127.0.0.1 --port "$port" --user SYSDBA
"$root/usr/bin/velmar-storedb" seed demo "$db" --host 127.0.0.1 --port "$port" --user SYSDBA >/dev/null
"$src/tools/demo-settings.sh" "$XDG_CONFIG_HOME" 127.0.0.1 "$port" "$db"

# Starts a program with the driver and waits until its log has one of the given lines.
drive() {
  local log=$1 until=$2
  shift 2
  : >"$log"
  LD_PRELOAD=$driver VELMAR_DRIVER_LOG=$log "$@" >"$log.out" 2>&1 &
  local pid=$! i
  for i in $(seq 1 600); do
    grep -qE "$until" "$log" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  # A program held by a box may not end on SIGTERM.
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" || true
  cat "$log"
}

step "velmar: signs in, reads blanks.xml, opens a template"
VELMAR_DRIVER_LOGIN=ADMIN VELMAR_DRIVER_PASSWORD=admin drive "$work/client.log" '^(report|unexpected)' \
  "$root/usr/bin/velmar"
grep -q '^main$' "$work/client.log" || fail "the client did not reach its main window ($(cat "$work/client.log.out"))"
grep -q '^unexpected' "$work/client.log" && fail "the client showed a box"
grep -q '^report .*Отчет_прайс-лист' "$work/client.log" || fail "the price list template was not shown"

step "warden: starts to its sign-in window"
drive "$work/warden.log" '^signin$' "$root/usr/bin/warden"
grep -q '^signin$' "$work/warden.log" || fail "Warden did not start ($(cat "$work/warden.log.out"))"

step "ziduvodev: makes the price list page from its installed template"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: its network check probes port 80 of 127.0.0.1, which needs root to listen on"
else
  /usr/bin/python3 - >"$work/probe.log" 2>&1 <<'PY' &
import socket
probe = socket.socket()
probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
probe.bind(("127.0.0.1", 80))
probe.listen(8)
print("listening", flush=True)
while True:
    probe.accept()[0].close()
PY
  pids+=($!)
  for _ in $(seq 1 50); do [ -s "$work/probe.log" ] && break; sleep 0.1; done
  grep -q listening "$work/probe.log" || fail "nothing listens on 127.0.0.1:80: $(cat "$work/probe.log")"
  printf '[Software\\VELMAR\\VELMARv2\\Platform]\nNetProbeHost=sz:127.0.0.1\n' >>"$XDG_CONFIG_HOME/VELMAR/registry.ini"
  # No FTP server is named, so the upload fails; the page is made before it,
  # beside the settings file, as an installed program keeps its files.
  out=$("$root/usr/bin/ziduvodev" --run pricelist 2>&1) && fail "the upload to no server succeeded: $out"
  echo "$out"
  case $out in *"Файл отчёта не найден"*) fail "ziduvodev did not find its template" ;; esac
  grep -qi "<html" "$XDG_CONFIG_HOME/VELMAR/price.htm" || fail "no price list page in $XDG_CONFIG_HOME/VELMAR"
fi

echo "The packages install their programs and data where they find them."
