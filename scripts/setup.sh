#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing; packages named on
# the command line are installed too (the benchmark's peers).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc libsqlite3-dev sqlite3
  libgmime-3.0-dev libcurl4-openssl-dev libsodium-dev unixodbc-dev
  libgtest-dev libgmock-dev
  xdg-utils
  python3-pyftpdlib libsqliteodbc xvfb dovecot-imapd openssl strace
  # a share of the launcher's tests served through FUSE that stops answering at one read
  fuse3 libfuse3-dev
  maildir-utils
  # clicks and screenshots of the programs' windows under Xvfb (xdotool, xwd, xwdtopnm | pnmtopng)
  xdotool x11-apps netpbm
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"

# Dovecot is here for the tests, which start servers of their own on 127.0.0.1; the system service
# that the package starts would listen on every address of the machine.
if [[ " ${missing[*]} " == *" dovecot-imapd "* ]] && command -v systemctl >/dev/null 2>&1 && [[ -d /run/systemd/system ]]; then
  "${sudo_cmd[@]}" systemctl disable --now dovecot.service dovecot.socket >/dev/null 2>&1 || true
fi
