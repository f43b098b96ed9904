#!/usr/bin/env bash
# Points the demo's own settings file at the demo database: the Connect key's
# Host, Port and Path; every other value (the last login among them) is kept.
# A file of Name=value lines (the demo seed's default counterparties) fills the
# program key's values the file does not have yet, so a seller's first sale
# already has its buyer and a choice made later is kept.
set -euo pipefail
config=$1 host=$2 port=$3 path=$4 defaults=${5:-}
file=$config/VELMAR/registry.ini
mkdir -p "$(dirname "$file")"
touch "$file"
section='[Software\VELMAR\VELMARv2\Connect]'
awk -v sec="$section" -v host="$host" -v port="$port" -v path="$path" '
  function emit() { print "Host=sz:" host; print "Port=sz:" port; print "Path=sz:" path; done = 1 }
  $0 == sec { print; insec = 1; emit(); next }
  /^\[/ { insec = 0 }
  insec && /^(Host|Port|Path)=/ { next }
  { print }
  END { if (!done) { print sec; emit() } }
' "$file" >"$file.new"
mv "$file.new" "$file"
[ -n "$defaults" ] && [ -s "$defaults" ] || exit 0
main='[Software\VELMAR\VELMARv2]'
awk -v sec="$main" '
  FNR == NR { if (split($0, kv, "=") == 2 && kv[2] ~ /^[0-9]+$/) { want[kv[1]] = kv[2]; order[++n] = kv[1] } next }
  function emit(   i) { for (i = 1; i <= n; i++) if (!(order[i] in have)) print order[i] "=dword:" want[order[i]]; done = 1 }
  $0 == sec { print; insec = 1; next }
  insec && /^\[/ { emit(); insec = 0 }
  insec && /^[A-Za-z]+=/ { split($0, kv, "="); have[kv[1]] = 1 }
  { print }
  END { if (insec) emit(); else if (!done) { print sec; emit() } }
' "$defaults" "$file" >"$file.new"
mv "$file.new" "$file"
