#!/usr/bin/env bash
# The workstation's package, made from this build: what it holds and depends on, and the
# installed program, unpacked into a scratch root, started on the offscreen platform with a
# fresh account's folders: its login window proposes SQL authentication and no server.
set -euo pipefail
construcao=$1
raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT

falha() { echo "FALHA: $*" >&2; exit 1; }

cpack --config "$construcao/CPackConfig.cmake" -B "$raiz/pacote" >"$raiz/cpack.log" 2>&1 \
  || { cat "$raiz/cpack.log" >&2; falha "cpack"; }
deb=$(ls "$raiz"/pacote/*.deb)
case $(basename "$deb") in zelvani_*_*.deb) ;; *) falha "nome do pacote: $deb" ;; esac
depende=$(dpkg-deb -f "$deb" Depends)
for p in postgresql-client-15 libqt6sql6-psql qt6-translations-l10n libqt6widgets6 libpq5; do
  grep -q "\b$p\b" <<<"$depende" || falha "Depends sem $p: $depende"
done

dpkg-deb -x "$deb" "$raiz/r"
p=$raiz/r/usr/lib/zelvani
for f in "$p/zelvani" "$p/zelvani_leitor_xls"; do
  [ -x "$f" ] || falha "$f em falta"
done
[ -f "$p/manual_Zelvani/index.html" ] || falha "manual em falta"
comando=$raiz/r/usr/bin/zelvani
[ -x "$comando" ] && grep -qx 'exec "${0%/\*}/../lib/zelvani/zelvani" "$@"' "$comando" || falha "/usr/bin/zelvani"
[ -f "$raiz/r/usr/share/icons/hicolor/scalable/apps/zelvani.svg" ] || falha "ícone em falta"
menu=$raiz/r/usr/share/applications/zelvani.desktop
grep -qx "Exec=zelvani" "$menu" && grep -qx "Icon=zelvani" "$menu" || falha "entrada do menu"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$menu"; fi

casa=$raiz/casa
mkdir -p "$casa" && mkdir -m 700 "$raiz/run"
# Found on the PATH, as the menu entry finds it.
saida=$(env -i PATH="$raiz/r/usr/bin:/usr/bin:/bin" HOME="$casa" XDG_RUNTIME_DIR="$raiz/run" LC_ALL=C.UTF-8 \
          QT_QPA_PLATFORM=offscreen timeout 120 zelvani --verifica-entrada)
[ "$saida" = "Autenticação SQL|" ] || falha "janela de entrada: \"$saida\""
echo "ok: $(basename "$deb")"
