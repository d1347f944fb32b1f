# Sourced by run.sh and test.sh: installs the Debian packages the build (and, with "test", the tests)
# need, when any is missing. Uses apt-get as root, or through sudo.
qm_install_packages() {
  local want=(build-essential cmake ninja-build pkg-config
    libsdl2-dev libgtk-3-dev libfreetype-dev libfontconfig-dev libfluidsynth-dev libvorbis-dev
    fonts-ipafont-gothic fonts-ipafont-mincho timgm6mb-soundfont)
  if [ "${1:-}" = test ]; then
    want+=(googletest libgtest-dev libgmock-dev libbenchmark-dev libpng-dev xvfb xauth)
  fi
  local missing=()
  local p
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "error: need root or sudo to install: ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
