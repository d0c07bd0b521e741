# Sourced by the window tests: a private virtual display in a scratch folder, stopped and removed on exit.
#   start_virtual_display WIDTH HEIGHT   sets $work (the scratch folder) and $display (":N")
# The server picks a free display itself and writes its number, so parallel runs never collide.
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
  display=":$(tr -d '[:space:]' <"$work/display")"
}
