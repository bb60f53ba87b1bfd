# Sourced by ./run and tools/wine/winerun: which Wine runs the tests, and the
# environment of every Wine process of the project.
#
# The deliverables are 32-bit. Where this machine can execute 32-bit code,
# the tests run them in a 32-bit prefix; where it cannot (a kernel or
# hypervisor without 32-bit user mode), the tests run a 64-bit build of the
# same sources under 64-bit Wine, and the 32-bit build is still made.
qv_root=${qv_root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
if [ -z "${QV_TEST_ARCH:-}" ]; then
  if [ -x /usr/lib/wine/wineserver32 ] && /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
    QV_TEST_ARCH=i686
  else
    QV_TEST_ARCH=x86_64
  fi
fi
if [ "$QV_TEST_ARCH" = i686 ]; then
  QV_WINE=/usr/lib/wine/wine QV_WINESERVER=/usr/lib/wine/wineserver32 WINEARCH=win32
else
  QV_WINE=/usr/lib/wine/wine64 QV_WINESERVER=/usr/lib/wine/wineserver64 WINEARCH=win64
  export WINELOADER=$QV_WINE
fi
QV_BUILD_ROOT=${QV_BUILD_ROOT:-$qv_root/build}
export QV_TEST_ARCH QV_WINE QV_WINESERVER WINEARCH QV_BUILD_ROOT
export WINEPREFIX=${WINEPREFIX:-$QV_BUILD_ROOT/wineprefix-$QV_TEST_ARCH}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# No debugger: under ctest it would wait forever for a user. A crashing
# process then ends at once with a failing status, its "Unhandled ..." line
# on stderr.
case ";$WINEDLLOVERRIDES;" in
  *";winedbg.exe=d;"*) ;;
  *) WINEDLLOVERRIDES+=";winedbg.exe=d" ;;
esac
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY
