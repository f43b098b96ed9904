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
lintian --fail-on error --suppress-tags binary-without-manpage "${debs[@]}"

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
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || true
  cat "$log"
}

step "velmar: signs in, reads blanks.xml, opens a template"
VELMAR_DRIVER_LOGIN=ADMIN VELMAR_DRIVER_PASSWORD=admin drive "$work/client.log" '^(report|unexpected)' \
  "$root/usr/bin/velmar"
grep -q '^main$' "$work/client.log" || fail "the client did not reach its main window ($(cat "$work/client.log.out"))"
grep -q '^unexpected' "$work/client.log" && fail "the client showed a box"
grep -q '^report Отчет_прайс-лист' "$work/client.log" || fail "the price list template was not shown"

step "warden: starts to its sign-in window"
drive "$work/warden.log" '^signin$' "$root/usr/bin/warden"
grep -q '^signin$' "$work/warden.log" || fail "Warden did not start ($(cat "$work/warden.log.out"))"

step "ziduvodev: makes the price list page from its installed template and uploads it"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the network check probes port 80 of 127.0.0.1, which needs root to listen on"
else
  site=$work/site
  mkdir -p "$site"
  python3 - "$site" >"$work/ftp.port" 2>"$work/ftp.log" <<'PY' &
import socket, sys, threading
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
probe = socket.socket()
probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
probe.bind(("127.0.0.1", 80))
probe.listen(8)
def accept():
    while True:
        probe.accept()[0].close()
threading.Thread(target=accept, daemon=True).start()
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
PY
  pids+=($!)
  for _ in $(seq 1 50); do [ -s "$work/ftp.port" ] && break; sleep 0.1; done
  [ -s "$work/ftp.port" ] || fail "the FTP server did not start: $(cat "$work/ftp.log")"
  printf '[Software\\VELMAR\\VELMARv2\\Platform]\nNetProbeHost=sz:127.0.0.1\n[Software\\VELMAR\\VELMARv2\\Ziduvodev]\nFTPHost=sz:127.0.0.1:%s\n' \
    "$(cat "$work/ftp.port")" >>"$XDG_CONFIG_HOME/VELMAR/registry.ini"
  "$root/usr/bin/ziduvodev" --run pricelist || fail "ziduvodev --run pricelist"
  grep -qi "<html" "$site/price.htm" 2>/dev/null || fail "no price list page on the FTP server"
fi

echo "The packages install their programs and data where they find them."
