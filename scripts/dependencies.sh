#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# Sourced by the other scripts. As root it installs them with apt-get; as any
# other user it prints the exact command to run and stops.

CORVANTIS_PACKAGES=(
    build-essential cmake pkg-config ccache
    juce-modules-source libfftw3-dev libsoxr-dev libssl-dev
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxcomposite-dev libxext-dev libgl1-mesa-dev libcurl4-openssl-dev
    googletest libgtest-dev libbenchmark-dev libzita-convolver-dev libebur128-dev
)
CORVANTIS_TEST_PACKAGES=(lilv-utils lv2-dev serdi x11-utils xvfb matchbox-window-manager xauth clang libclang-rt-14-dev llvm)

corvantis_install_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing missing Debian packages: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    else
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
}

corvantis_jobs() {
    local cores
    cores=$(nproc 2>/dev/null || echo 2)
    echo "$cores"
}
