#!/usr/bin/env bash
# Runs a test program on a real X server: Xvfb on a display it picks itself, its framebuffer in a
# file, and a window manager (twm or openbox), so that the program's windows are placed and
# decorated as on a light desktop. The program reads the framebuffer file named by
# ZELVANI_ECRA_XVFB. Skipped (77) where Xvfb or the window manager is not installed.
#   ecra_xvfb.sh twm|openbox program [arguments...]
set -euo pipefail

gestor=${1:?twm|openbox}
programa=${2:?programa}
shift 2

command -v Xvfb >/dev/null || { echo "sem Xvfb"; exit 77; }
command -v "$gestor" >/dev/null || { echo "sem $gestor"; exit 77; }

pasta=$(mktemp -d /tmp/zxvfb.XXXXXX)
pid_xvfb=""
pid_gestor=""
limpa() {
  [ -n "$pid_gestor" ] && kill "$pid_gestor" 2>/dev/null || true
  [ -n "$pid_xvfb" ] && kill "$pid_xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$pasta"
}
trap limpa EXIT

# The server writes its display number once it accepts clients: no guessed number, no race with
# another run beside this one.
mkdir "$pasta/fb"
Xvfb -displayfd 3 -screen 0 1366x768x24 -fbdir "$pasta/fb" -nolisten tcp 3>"$pasta/display" \
  >"$pasta/xvfb.log" 2>&1 &
pid_xvfb=$!
for _ in $(seq 100); do
  [ -s "$pasta/display" ] && break
  kill -0 "$pid_xvfb" 2>/dev/null || { cat "$pasta/xvfb.log"; echo "o Xvfb não arrancou"; exit 1; }
  sleep 0.1
done
[ -s "$pasta/display" ] || { echo "o Xvfb não indicou o ecrã"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$pasta/display")"

case "$gestor" in
  twm)
    # Debian's configuration places each new window by hand, holding the server until a click:
    # here windows are placed at once and the server is never held.
    if [ -f /etc/X11/twm/system.twmrc ]; then
      cp /etc/X11/twm/system.twmrc "$pasta/twmrc"
    else
      : >"$pasta/twmrc"
    fi
    printf '\nRandomPlacement\nNoGrabServer\n' >>"$pasta/twmrc"
    twm -display "$DISPLAY" -f "$pasta/twmrc" >"$pasta/gestor.log" 2>&1 &
    ;;
  openbox)
    HOME="$pasta" openbox --sm-disable >"$pasta/gestor.log" 2>&1 &
    ;;
  *)
    echo "gestor de janelas desconhecido: $gestor"
    exit 2
    ;;
esac
pid_gestor=$!
# The manager takes the root window before the program's first window appears.
sleep 1
kill -0 "$pid_gestor" 2>/dev/null || { cat "$pasta/gestor.log"; echo "o $gestor não arrancou"; exit 1; }

export QT_QPA_PLATFORM=xcb
export ZELVANI_ECRA_XVFB="$pasta/fb/Xvfb_screen0"
"$programa" "$@"
