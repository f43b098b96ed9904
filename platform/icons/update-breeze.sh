#!/usr/bin/env bash
# Copies the Breeze pictures that platform/Icons.cpp names from the installed theme
# (Debian's breeze-icon-theme) into platform/icons/breeze/, and rewrites platform.qrc.
# Run it after changing the table in Icons.cpp.
set -euo pipefail
cd "$(dirname "$0")"
THEME=${BREEZE:-/usr/share/icons/breeze}
rm -f breeze/*.svg
sed -n 's/^ *{"[a-z_]*", "\([^"]*\)", "\([^"]*\)"},.*/\1 \2/p' ../Icons.cpp | while read -r name from; do
    cp -L "$THEME/$from/$name.svg" "breeze/$name.svg"
done
{
    echo '<RCC>'
    echo '  <qresource prefix="/platform">'
    for f in breeze/*.svg breeze/COPYING breeze/COPYING.LIB; do echo "    <file alias=\"$f\">icons/$f</file>"; done
    echo '  </qresource>'
    echo '</RCC>'
} > ../platform.qrc
