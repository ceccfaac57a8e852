#!/usr/bin/env bash
# Installs every Debian package WynKiv needs to build, test and run.
# Idempotent and quick when everything is already present: apt-get runs only
# for packages that dpkg does not report as installed.
set -euo pipefail

PACKAGES=(
    # toolchain
    build-essential cmake ninja-build ccache pkg-config git clang-format
    # test and benchmark frameworks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # Qt 6 (widgets, printing, web engine, PDF)
    qt6-base-dev qt6-webengine-dev qt6-pdf-dev qt6-tools-dev qt6-svg-dev libgl-dev
    # the PostgreSQL catalogue: client library, and a server for its tests
    libpq-dev postgresql
    # core libraries
    libxml2-dev libxslt1-dev libsqlite3-dev libqpdf-dev libgsf-1-dev libvips-dev
    libmuparser-dev libsodium-dev libutf8proc-dev libfmt-dev libcli11-dev nlohmann-json3-dev
    # the memory allocator of kiv and kivbot
    libjemalloc-dev
    # desktop integration and extended attributes
    xdg-utils attr
    # headless GUI runs, screenshots and fonts
    xvfb xauth imagemagick fonts-dejavu-core
    # fixtures and benchmark corpus
    python3 qpdf
    # whole-process benchmarks (bench/run.sh): peak memory, sqlite3 baseline, window checks
    time sqlite3 x11-utils
    # thumbnail benchmark baseline (vipsthumbnail)
    libvips-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
