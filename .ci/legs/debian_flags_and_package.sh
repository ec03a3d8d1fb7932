#!/usr/bin/env bash
# The flags a Debian package build uses (hardening included), then the package from that build:
# lintian, its dependencies found installed, unpacked into a scratch folder, run from its
# usr/bin, its man page found there.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
build_and_test build-ci-debian -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=None
# The build adds no hardening flag that dpkg-buildflags gave already.
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -ffile-prefix-map; do
  [[ $(grep -o -- "$flag" build-ci-debian/CMakeFiles/hingecut_core.dir/flags.make | wc -l) == 1 ]]
done
for flag in -z,relro -z,now; do
  [[ $(grep -o -- "$flag" build-ci-debian/CMakeFiles/hingecut.dir/link.txt | wc -l) == 1 ]]
done
(cd build-ci-debian && rm -f ./*.deb && cpack -G DEB)
package=$(echo build-ci-debian/hingecut_*_*.deb)
dpkg-deb -c "$package"
lintian --fail-on error,warning "$package"
root=$(mktemp -d)
unpack_package "$package" "$root"
check_unpacked_program "$package" "$root"
rm -rf "$root"
