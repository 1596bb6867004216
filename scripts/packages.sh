# Debian packages the build and the tests need; sourced by the scripts beside it.
# shellcheck shell=bash
BUILD_PACKAGES=(g++ cmake make pkg-config libsdl2-dev libx11-dev libfreetype-dev libpng-dev fonts-pc
    libspeechd-dev libboost1.81-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev
    libcurl4-openssl-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils x11-xserver-utils
    python3 python3-xlib clang-format clang-tidy clang libclang-rt-14-dev openbox
    desktop-file-utils appstream dpkg-dev file man-db lintian devscripts git acl speech-dispatcher
    postgresql systemd systemd-container)
# The browser version: its compiler, and node, which runs its tests and, with Debian's
# Chromium, the browser tests (playwright-core comes from npm, by tests/web/package-lock.json,
# pinned at 1.61.1, the last that runs on Debian 12's node 18); brotli compresses the site's files.
WEB_PACKAGES=(emscripten nodejs brotli)
WEB_TEST_PACKAGES=(chromium)
