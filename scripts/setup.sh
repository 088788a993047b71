# Shared set-up for ./run-app and ./run-tests: installs the Debian packages each needs when any
# is missing, and builds the application the one way both use. Sourced, not run; safe to call
# again.

# What the application's own build needs.
rcdu_app_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
  gstreamer1.0-plugins-base libssl-dev
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev
)

# What making the Debian package needs on top (dpkg-shlibdeps reads the program with file).
rcdu_package_packages=(dpkg-dev file)

# What the test peers and generators in tools/ need on top (the icon is also drawn as SVG).
rcdu_tools_packages=(qt6-svg-dev)

# What the tests, benchmarks, fuzz targets, tools, package check and format check need on top.
rcdu_test_packages=(
  "${rcdu_tools_packages[@]}"
  git clang-14 libclang-rt-14-dev clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick python3 python3-xlib
  openssl desktop-file-utils appstream
  chromium python3-websockets
)

rcdu_missing_packages() {
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || echo "$pkg"
  done
}

# $@: package names
rcdu_install_packages() {
  local missing
  missing=$(rcdu_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: $(echo $missing | tr '\n' ' ')"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

rcdu_configure_and_build() {
  # $1: build folder, then extra CMake arguments
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir"
}

# The user's build: optimised, no warning stops it, only the application.
rcdu_app_dir=build/app
rcdu_app=$rcdu_app_dir/src/app/remote-cdu
rcdu_build_app() {
  cmake -S . -B "$rcdu_app_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$rcdu_app_dir" --target remote-cdu
}

# The test peers and generators in the user's build, which leaves them out until asked;
# $@: their targets.
rcdu_build_tools() {
  rcdu_install_packages "${rcdu_tools_packages[@]}"
  cmake -S . -B "$rcdu_app_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRCDU_TOOLS=ON
  cmake --build "$rcdu_app_dir" --target "$@"
}

rcdu_project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$rcdu_app_dir/CMakeCache.txt"
}

# The Debian package, made by CPack from the user's build; sets rcdu_package to its path.
rcdu_package_dir=build/package
rcdu_build_package() {
  rcdu_build_app
  rm -rf "$rcdu_package_dir"
  cpack --config "$rcdu_app_dir/CPackConfig.cmake" -B "$PWD/$rcdu_package_dir"
  rcdu_package=$(echo "$rcdu_package_dir"/remote-cdu_*.deb)
  [ -f "$rcdu_package" ]
}
