#!/usr/bin/env bash
# Points the demo's own settings file at the demo database: the Connect key's
# Host, Port and Path; every other value (the last login among them) is kept.
set -euo pipefail
config=$1 host=$2 port=$3 path=$4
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
