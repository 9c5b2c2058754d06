#!/usr/bin/env bash
# The Debian package, made by cpack from the build tree under test and
# unpacked with dpkg-deb -x into a scratch root: every file is where the
# menu entry and the launcher look for it, no store settings file is in it,
# Depends holds the runtime libraries but no LibreOffice library, the
# documents Debian asks for are there, man finds the manual pages, and
# lintian reports no error and no warning.
#   test_pacote_deb.sh <cpack> <CPackConfig.cmake> <1 when the plug-in is built>
set -euo pipefail
cpack=$1 config=$2 plugin=$3
command -v dpkg-deb >/dev/null || { echo "SKIP: dpkg-deb not found"; exit 77; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! "$cpack" --config "$config" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb="$(echo "$scratch"/pkg/*.deb)"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
program_dir="$root/opt/apagar-mensagem-venda"
program="$program_dir/apagar-mensagem-venda"

# A path inside the scratch root with its symlinks followed there (an
# absolute link target is taken from the root, not from this machine's /).
resolve_in_root() {
  local path=$1 hops=0 target
  while [ -L "$path" ] && [ $hops -lt 10 ]; do
    target="$(readlink "$path")"
    case $target in
      /*) path="$root$target" ;;
      *) path="$(dirname "$path")/$target" ;;
    esac
    hops=$((hops + 1))
  done
  echo "$path"
}

# --- control fields
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins qt6-translations-l10n libmariadb3 libxlsxwriter4 xdg-utils; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done
grep -Eiq "uno|libreoffice" <<<"$depends" && fail "Depends holds LibreOffice: $depends"
recommends="$(dpkg-deb -f "$deb" Recommends)"
for p in libreoffice-calc fonts-liberation; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$recommends" || fail "Recommends lacks $p: $recommends"
done

# --- the program's folder
[ -f "$program" ] && [ -x "$program" ] || fail "no program at /opt/apagar-mensagem-venda/apagar-mensagem-venda"
for example in sistema_qel.ini.example connection.conf.example; do
  [ -f "$program_dir/$example" ] || fail "no $example beside the program"
done
if dpkg-deb -c "$deb" | grep -Eq '/(sistema_qel\.ini|connection\.conf)$'; then
  fail "the package holds a store's own settings file"
fi
if [ "$plugin" = 1 ]; then
  plugin_file="$program_dir/amv-office-uno.so"
  if [ -f "$plugin_file" ]; then
    readelf -d "$plugin_file" | grep -q 'RUNPATH.*\[/usr/lib/libreoffice/program\]' ||
      fail "the plug-in lost its RUNPATH /usr/lib/libreoffice/program"
    if [ -d /usr/lib/libreoffice/program ] && ldd "$plugin_file" | grep -q 'not found'; then
      fail "the installed plug-in does not find its libraries: $(ldd "$plugin_file" | grep 'not found')"
    fi
  else
    fail "no LibreOffice plug-in beside the program"
  fi
fi

# --- the launcher on PATH
launcher="$root/usr/bin/apagar-mensagem-venda"
[ -e "$launcher" ] || [ -L "$launcher" ] || fail "no launcher /usr/bin/apagar-mensagem-venda"
if [ -L "$launcher" ]; then
  [ "$(resolve_in_root "$launcher")" -ef "$program" ] || fail "the launcher points at $(readlink "$launcher")"
fi

# --- the menu entry
desktop="$root/usr/share/applications/apagar-mensagem-venda.desktop"
if [ ! -f "$desktop" ]; then
  fail "no /usr/share/applications/apagar-mensagem-venda.desktop"
else
  value() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
  [ "$(value Name)" = "Apagar Mensagem na Venda" ] || fail "Name=$(value Name)"
  grep -q ';Office;' <<<";$(value Categories)" || fail "Categories=$(value Categories)"
  exec_command="$(value Exec)"
  exec_command="${exec_command%% *}"
  case $exec_command in
    /*) exec_path="$root$exec_command" ;;
    *) exec_path="$root/usr/bin/$exec_command" ;;
  esac
  [ "$(resolve_in_root "$exec_path")" -ef "$program" ] || fail "Exec=$(value Exec) does not run the program"
  icon="$(value Icon)"
  case $icon in
    /*) [ -f "$root$icon" ] || fail "Icon=$icon not in the package" ;;
    *)
      [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon.svg"
      png="$root/usr/share/icons/hicolor/48x48/apps/$icon.png"
      if [ -f "$png" ]; then
        file "$png" | grep -q 'PNG image data, 48 x 48' || fail "$icon.png is not 48x48: $(file -b "$png")"
      elif command -v rsvg-convert >/dev/null; then
        fail "no 48x48 icon $icon.png"
      fi
      ;;
  esac
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
  fi
fi

# --- the computer's journal folder, made by postinst for group caixa
control="$scratch/control"
dpkg-deb -e "$deb" "$control"
if [ -x "$control/postinst" ]; then
  sh -n "$control/postinst" || fail "postinst is not a valid shell script"
  grep -q 'addgroup --system caixa' "$control/postinst" || fail "postinst does not make group caixa"
  grep -Eq 'install -d -o root -g caixa -m 2770 "?/var/lib/apagar-mensagem-venda"?' "$control/postinst" ||
    fail "postinst does not make /var/lib/apagar-mensagem-venda (root:caixa 2770)"
else
  fail "no executable postinst in the package"
fi

# --- the password helper runs from where it is installed
helper="$root/usr/bin/apagar-mensagem-venda-senha"
if [ -x "$helper" ]; then
  grep -Eqx '01([0-9A-F]{2}){7}' <<<"$(printf 'segredo\n' | "$helper" --seed 1)" || fail "the installed helper's output"
else
  fail "no /usr/bin/apagar-mensagem-venda-senha"
fi

# --- /usr/share/doc, the manual pages and lintian
doc="$root/usr/share/doc/apagar-mensagem-venda"
for f in copyright changelog.Debian.gz guia-de-ti.md guia-do-balcao.md examples/rede-de-lojas.yml examples/lojas.ini; do
  [ -f "$doc/$f" ] || fail "no /usr/share/doc/apagar-mensagem-venda/$f"
done
[ -e "$doc/README.md" ] && fail "the developer's README.md is in /usr/share/doc/apagar-mensagem-venda"
# Every picture and guide a guide links to is beside it.
for guide in "$doc"/guia-*.md; do
  [ -f "$guide" ] || continue
  for target in $(grep -o '](\([^)#]*\)' "$guide" | sed 's/^](//' | grep -v '^[a-z]*:' | sort -u); do
    [ -f "$doc/$target" ] || fail "$(basename "$guide") links to $target, which is not in /usr/share/doc/apagar-mensagem-venda"
  done
done
grep -qF 'guia\-de\-ti.md' <<<"$(zcat "$root/usr/share/man/man1/apagar-mensagem-venda.1.gz")" ||
  fail "the manual page does not point to the IT guide"
[ -f "$doc/copyright" ] && ! head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  fail "copyright is not in the machine-readable format"
if [ -f "$doc/changelog.Debian.gz" ]; then
  version="$(dpkg-deb -f "$deb" Version)"
  zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -qF "apagar-mensagem-venda ($version)" ||
    fail "changelog.Debian.gz does not start with version $version"
fi
if command -v man >/dev/null; then
  for page in apagar-mensagem-venda apagar-mensagem-venda-senha; do
    shown="$(MANWIDTH=80 man --warnings -M "$root/usr/share/man" "$page" 2>"$scratch/man.err")" || fail "man $page"
    [ -s "$scratch/man.err" ] && fail "man $page warns: $(cat "$scratch/man.err")"
    grep -q -- '--verificar\|--seed' <<<"$shown" || fail "man $page shows no options"
  done
fi
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || fail "lintian: $(grep -v 'root privileges' "$scratch/lintian.log")"
else
  fail "lintian is not installed (scripts/install-deps installs it)"
fi

[ $failures -eq 0 ] && echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, all in place"
[ $failures -eq 0 ]
