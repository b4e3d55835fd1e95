# Shared Wine helpers, sourced by cmake/wine-run, the end-to-end tests and the demo.
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No Gecko or Mono installer dialogs while a prefix is made, and no menu entries on the
# Linux desktop for the shortcuts that programs (the setup) make inside a prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}
# CI may run without HOME; the cache then lives in the temporary directory.
export TESS_WINE_CACHE=${TESS_WINE_CACHE:-${XDG_CACHE_HOME:-${HOME:-${TMPDIR:-/tmp}}/.cache}/tessaloranth}
export TESS_WINE_TEMPLATE="$TESS_WINE_CACHE/prefix-template"

# Makes the initialised template prefix once; concurrent callers wait for the first.
tess_wine_template() {
  mkdir -p "$TESS_WINE_CACHE"
  (
    flock 9
    [ -f "$TESS_WINE_TEMPLATE/.ready" ] && exit 0
    rm -rf "$TESS_WINE_TEMPLATE"
    local disp_fd_file xpid
    disp_fd_file=$(mktemp)
    Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp 8>"$disp_fd_file" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 100); do [ -s "$disp_fd_file" ] && break; sleep 0.05; done
    DISPLAY=":$(head -n1 "$disp_fd_file")" WINEPREFIX="$TESS_WINE_TEMPLATE" wineboot -i >/dev/null 2>&1
    WINEPREFIX="$TESS_WINE_TEMPLATE" wineserver -w
    kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null
    rm -f "$disp_fd_file"
    [ -f "$TESS_WINE_TEMPLATE/system.reg" ] || exit 1
    touch "$TESS_WINE_TEMPLATE/.ready"
  ) 9>"$TESS_WINE_CACHE/template.lock"
}

# Starts Xvfb on a free display number; sets DISPLAY and xvfb_pid.
# $1: a directory for the display-number file. Extra arguments go to Xvfb.
tess_start_xvfb() {
  local dir=$1; shift
  local f="$dir/display"
  : >"$f"
  Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp "$@" 8>"$f" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$f" ] && break; sleep 0.05; done
  [ -s "$f" ] || { echo "wine-run: Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$f")"
}
