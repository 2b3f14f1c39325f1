#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Packages already present are skipped; apt-get runs through sudo when not root.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config ccache clang libclang-rt-14-dev clang-format
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-shape0-dev libxcb-xinput-dev libx11-xcb-dev libfontconfig-dev
  # camera library and its outputs
  libudev-dev libjpeg62-turbo-dev
  libopencv-core-dev libopencv-imgproc-dev libzxing-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libhpdf-dev libmagick++-dev libqrencode-dev
  # the screen recorder: X11 capture and the sound server's API
  libxcb-shm0-dev libxcb-damage0-dev libxcb-xfixes0-dev libpulse-dev
  # run time: text recognition, fonts
  tesseract-ocr tesseract-ocr-chi-sim fonts-noto-cjk
  # tests: display, screenshots and file checks
  xvfb xauth x11-utils imagemagick poppler-utils ffmpeg qrencode barcode libjpeg-turbo-progs xdotool xcompmgr
  # the bar codes GNU barcode draws as SVG name Helvetica, which ImageMagick finds here
  fonts-urw-base35
  # the screen recorder's tests: a sound server with a null sink and a test tone
  pulseaudio pulseaudio-utils
)
# scripts/package: building and checking the Debian package
if [ "${DIVAZU_PACKAGING:-0}" = "1" ]; then
  PACKAGES+=(debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
