#!/usr/bin/env bash
# Drives the reader's real window under Xvfb with key and mouse events that X delivers through SDL:
# the right arrow turns forward, a fast leftward swipe over the book forward again, the left arrow
# back, and Escape quits. The reader's log names each page reached. Skipped (77) without Xvfb or xdotool.
# Usage: reader-window-test.sh READER
set -u
if [ "${1:-}" = "--inside" ]; then inside=1; shift; else inside=0; fi
reader="$1"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

drive() {
  set -u
  # Without a window manager the first click would only focus the window.
  export SDL_MOUSE_FOCUS_CLICKTHROUGH=1 SDL_AUDIODRIVER=dummy
  "$reader" --book english --size 1024x768 --frames 3000 &
  pid=$!
  log="$READER_STORAGE_DIR/reader.log"
  # Waits up to 20 s for a line in the reader's log.
  await() {
    for _ in $(seq 200); do
      grep -q "$1" "$log" 2>/dev/null && return 0
      kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
    return 1
  }
  fail() { echo "FAIL: $1"; kill "$pid" 2>/dev/null; cat "$log" 2>/dev/null | tail -20; exit 1; }
  window=$(xdotool search --sync --onlyvisible --name '^Reader$' | head -1)
  [ -n "$window" ] || fail "no window"
  # The screen is built at step 18; "READY" follows at step 20.
  await "step 20" || fail "the reader did not start"
  sleep 1
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # The pages reached so far, one a line (a spread by its first page).
  reached() { grep -o 'reached page [0-9]*' "$log" | awk '{print $3}'; }
  # Waits for a page to be reached after the `$1` already logged; prints it.
  next_page() {
    for _ in $(seq 200); do
      [ "$(reached | wc -l)" -gt "$1" ] && { reached | tail -1; return 0; }
      sleep 0.1
    done
    return 1
  }
  xdotool key --window "$window" Right
  first=$(next_page 0) || fail "the right arrow did not turn the page"
  [ "$first" -ge 1 ] || fail "the right arrow went back"
  sleep 1
  # A swipe: press on the book, a quick drag leftwards, release.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  cx=$((X + WIDTH / 2)); cy=$((Y + HEIGHT / 2))
  xdotool mousemove "$((cx + 200))" "$cy" mousedown 1
  for step in 150 100 50 0 -50 -100 -150 -200; do xdotool mousemove "$((cx + step))" "$cy"; done
  xdotool mouseup 1
  second=$(next_page 1) || fail "the swipe did not turn the page"
  [ "$second" -gt "$first" ] || fail "the swipe went back ($first to $second)"
  sleep 1
  xdotool key --window "$window" Left
  third=$(next_page 2) || fail "the left arrow did not turn the page"
  [ "$third" -lt "$second" ] || fail "the left arrow went forward ($second to $third)"
  xdotool key --window "$window" Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "Escape did not quit"
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "the reader ended with $status"
  echo "window test passed"
}
if [ "$inside" = 1 ]; then
  drive
  exit $?
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export READER_STORAGE_DIR="$work"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" --inside "$reader"
