# Helpers that drive the installer's and uninstaller's windows under Xvfb
# with xdotool, as a user would with the keyboard (sourced).

# The id of the visible window whose title is given (NSIS may add a space
# at its end), once it shows; empty after 30 s.
nsis_window() {
  local id
  for _ in $(seq 1 150); do
    id=$(xdotool search --onlyvisible --name "^$1 *\$" 2>/dev/null | grep -vxF "${2:-}" | head -n1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.2
  done
}

# Presses a key in the window: a click on the branding line at its bottom
# left first gives it the keyboard (there is no window manager) without
# touching a control.
nsis_press() {
  local HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^HEIGHT=')"
  xdotool mousemove --window "$1" 12 $((HEIGHT - 14)) click 1
  sleep 0.3
  xdotool key "$2"
}
