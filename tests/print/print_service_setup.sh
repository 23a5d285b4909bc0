#!/usr/bin/env bash
# Makes the machine's print service ready for the printing tests: starts
# cupsd when it is not running and makes a PDF printer (cups-pdf) the
# default destination. Safe to run again; changes nothing that is in place.
set -euo pipefail
export LC_ALL=C
running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if ! running; then
  cupsd
  for _ in $(seq 1 200); do running && break; sleep 0.05; done
  running || { echo "cupsd did not start" >&2; exit 1; }
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -D "PDF printer"
fi
cupsenable PDF
cupsaccept PDF
if [ "$(lpstat -d 2>/dev/null)" != "system default destination: PDF" ]; then
  lpadmin -d PDF
fi
lpstat -d
