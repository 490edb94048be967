#!/usr/bin/env bash
# Installs what building, testing and running need on a Debian 12 machine.
# Quick when everything is present: dpkg is asked first, apt-get only for what is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpq-dev postgresql-15 postgresql-client-15
  zlib1g-dev libssl-dev libxml2-dev
  qt6-base-dev qt6-qpa-plugins qt6-wayland libgl-dev
  fonts-dejavu-core fonts-liberation
  unixodbc unixodbc-dev tdsodbc odbc-postgresql
  sudo procps python3 locales
  libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils
)

# One query for the whole list (a package dpkg does not know is left out of its answer).
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
