#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, and only those that are missing:
#   scripts/deps.sh           what playing needs: the game and the desktop program (scripts/play.sh)
#   scripts/deps.sh --test    also the test suites, benchmarks and crash tools (clang, GoogleTest,
#                             Benchmark, node and npm, Xvfb, Android's packaging tools)
#   scripts/deps.sh --arm64   also the ARM64 cross build and its emulator (scripts/test.sh)
# As root it runs apt-get itself; otherwise it prints the line to run and stops.
set -euo pipefail
play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libpng-dev nlohmann-json3-dev
  openjdk-17-jdk-headless
  librsvg2-bin fonts-comfortaa
  libgles2 libegl1 libegl-mesa0
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool
  clang libclang-rt-14-dev
  nodejs npm
  locales
  # Android's packaging tools and framework resources check the app's APK (tests/android/).
  aapt zipalign apksigner android-framework-res
  # <android/log.h>, for the compile of the code under __ANDROID__ (tests/engine/android_paths/).
  android-liblog-dev
)
# The ARM64 build: Debian's cross compiler, qemu-user to run its programs, and the ARM64
# libraries (multiarch, beside the amd64 ones). The ARM64 JVM runs the JNI suites under emulation.
arm64_packages=(
  crossbuild-essential-arm64 qemu-user-static libc6:arm64
  libsdl2-dev:arm64 libsdl2-ttf-dev:arm64
  libpng-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
  openjdk-17-jre-headless:arm64
)
packages=("${play_packages[@]}")
arm64=false
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  --arm64) packages+=("${test_packages[@]}" "${arm64_packages[@]}"); arm64=true ;;
  *) echo "usage: scripts/deps.sh [--test | --arm64]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A node from another source (nodesource) carries npm itself.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm}"); missing=("${missing[@]/nodejs}")
fi
read -r -a missing <<<"${missing[*]}"
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  add_arch=""
  $arm64 && add_arch="sudo dpkg --add-architecture arm64 && "
  echo "Missing packages. Run: ${add_arch}sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if $arm64; then
  dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
