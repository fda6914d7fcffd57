#!/bin/sh
# Installs every Debian package the build and the tests need, and only those that are missing.
# This is the one place the package list lives.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config
libgtest-dev libgmock-dev libbenchmark-dev
zlib1g-dev libssl-dev libfontconfig-dev libfreetype-dev libxml2-dev libxml2-utils
fonts-urw-base35 fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic poppler-data libgs10-common
qpdf poppler-utils mupdf-tools ghostscript openssl jbig2dec libtiff-tools img2pdf c++-annotations-pdf
liblcms2-utils python3-reportlab
libopenjp2-7-dev pngcheck giflib-tools libjpeg-turbo-progs libopenjp2-tools
libcairo2-dev liblcms2-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libuemf-dev emf2svg libwmf-bin imagemagick chromium
qt6-base-dev qt6-image-formats-plugins tango-icon-theme libtesseract-dev tesseract-ocr-eng
libsane-dev sane-utils
clang libclang-rt-14-dev
libcups2-dev cups-daemon cups-client cups-filters
time
libpulse-dev pulseaudio pulseaudio-utils libswresample-dev libavutil-dev libavformat-dev libavcodec-dev libmp3lame-dev ffmpeg sox
xvfb xdotool openbox libxcb1-dev libxcb-keysyms1-dev
"

missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
