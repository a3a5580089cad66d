#!/usr/bin/env bash
# Checks the layering: each folder under src/ (the neutral libraries and their gtk/ layers) includes only what its
# library links, and each library links exactly what the table below (the README's graph) gives it. Then checks that
# the platform-neutral libraries stand without GTK and WebKitGTK: configures -DTAMBERLYNE_GTK=OFF into build/neutral
# with pkg-config restricted to the neutral packages (gtkmm and WebKitGTK are not visible), then checks that no
# compile line of that build, and no compile line of a neutral source in ./build, names a GTK or WebKitGTK include
# folder. With --build it also builds build/neutral and runs its headless tests.
set -euo pipefail
cd "$(dirname "$0")/.."

neutral_modules=(glib-2.0 gio-2.0 gio-unix-2.0 sigc++-3.0 libsecret-1 cpp-httplib libcurl openssl gtest gmock)
gtk_pattern='gtk-4\.0|gtkmm|webkitgtk|libsoup|gdk-pixbuf|pango|cairo|graphene|harfbuzz'

# Dependencies point one way: the libraries each library links (X is src/X's library, X/gtk the one of src/X/gtk).
declare -A links=(
  [core]="" [proxy]="core" [browser]="core proxy" [design]="core" [chrome]="core proxy design browser"
  [updates]="core" [launcher]="core proxy browser design" [app]="core browser launcher proxy"
  [core/gtk]="core" [design/gtk]="design" [updates/gtk]="updates design/gtk core/gtk" [browser/gtk]="browser design/gtk"
  [launcher/gtk]="launcher design/gtk" [chrome/gtk]="chrome browser browser/gtk design/gtk updates/gtk"
  [app/gtk]="app core/gtk design/gtk launcher/gtk browser/gtk chrome/gtk updates/gtk chrome proxy updates"
)
# Every folder with a library is in the table.
for file in src/*/CMakeLists.txt src/*/gtk/CMakeLists.txt; do
  folder="${file#src/}"
  folder="${folder%/CMakeLists.txt}"
  if [ -z "${links[$folder]+set}" ]; then
    echo "src/$folder has no entry in the layering table" >&2
    exit 1
  fi
done
# Each library links what the table says: tb_X for X, tb_X_gtk for X/gtk.
for folder in "${!links[@]}"; do
  linked="$(python3 - "src/$folder/CMakeLists.txt" "tb_${folder//\//_}" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
names = set()
for args in re.findall(r"target_link_libraries\(\s*" + sys.argv[2] + r"\s([^)]*)\)", text):
    # tb_options carries compile options and tb_asio an outside library's headers: neither is one of the subsystems.
    names.update(n for n in re.findall(r"\btb_\w+", args) if n not in ("tb_options", "tb_asio"))
print(" ".join(sorted(n[3:].replace("_gtk", "/gtk") for n in names)))
EOF
)"
  declared="$(tr ' ' '\n' <<<"${links[$folder]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//')"
  if [ "$linked" != "$declared" ]; then
    echo "tb_${folder//\//_} links \"$linked\", the layering table says \"$declared\"" >&2
    exit 1
  fi
done
# What a library may use: what it links, directly or through the libraries it links.
reach() {
  local -A found=()
  local queue=("$1") lib
  while [ ${#queue[@]} -gt 0 ]; do
    lib="${queue[0]}"
    queue=("${queue[@]:1}")
    [ -n "${found[$lib]:-}" ] && continue
    found[$lib]=1
    queue+=(${links[$lib]})
  done
  echo "${!found[@]}"
}
# Each folder includes only from the folders of the libraries its library reaches.
for folder in "${!links[@]}"; do
  allowed=" $(reach "$folder") "
  exclude=()
  [[ "$folder" != */gtk ]] && exclude=(--exclude-dir=gtk)
  for used in $(grep -rhoE '^#include "[a-z]+/(gtk/)?' --include='*.h' --include='*.cpp' "${exclude[@]}" "src/$folder" |
                sed -E 's/#include "//; s/\/$//' | sort -u); do
    if [[ "$allowed" != *" $used "* ]]; then
      echo "src/$folder includes $used/, which its library does not link" >&2
      exit 1
    fi
  done
done

# The allowed modules and everything they require, copied into a folder of their own.
pcdir="build/neutral-pkgconfig"
rm -rf "$pcdir" && mkdir -p "$pcdir"
declare -A seen=()
queue=("${neutral_modules[@]}")
while [ ${#queue[@]} -gt 0 ]; do
  module="${queue[0]}"
  queue=("${queue[@]:1}")
  [ -n "${seen[$module]:-}" ] && continue
  seen[$module]=1
  file="$(pkg-config --variable=pcfiledir "$module")/$module.pc"
  cp "$file" "$pcdir/"
  while read -r required _; do
    [ -n "$required" ] && queue+=("$required")
  done < <(pkg-config --print-requires --print-requires-private "$module")
done
if grep -lE "^Name: *(gtk|gtkmm|WebKit)" "$pcdir"/*.pc >/dev/null 2>&1; then
  echo "A neutral package requires GTK or WebKitGTK" >&2
  exit 1
fi
if PKG_CONFIG_LIBDIR="$pcdir" PKG_CONFIG_PATH="" pkg-config --exists gtkmm-4.0 webkitgtk-6.0; then
  echo "gtkmm or WebKitGTK is still visible to pkg-config" >&2
  exit 1
fi

rm -rf build/neutral
PKG_CONFIG_LIBDIR="$pcdir" PKG_CONFIG_PATH="" \
  cmake -S . -B build/neutral -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBERLYNE_GTK=OFF >/dev/null

status=0
if grep -E "$gtk_pattern" build/neutral/compile_commands.json >/dev/null; then
  echo "The neutral build's compile lines name GTK or WebKitGTK:" >&2
  grep -oE '"file": *"[^"]*"' build/neutral/compile_commands.json | head >&2
  status=1
fi
# In the full build, every source outside the gtk/, e2e and benchmark folders compiles without them too.
if [ -f build/compile_commands.json ]; then
  leaks="$(python3 - "$gtk_pattern" <<'EOF'
import json, re, sys
pattern = re.compile(sys.argv[1])
for entry in json.load(open("build/compile_commands.json")):
    path = entry["file"]
    if "/gtk/" in path or "/tests/e2e/" in path or "/bench/" in path or "/build/" in path:
        continue
    if pattern.search(entry.get("command", " ".join(entry.get("arguments", [])))):
        print(path)
EOF
)"
  if [ -n "$leaks" ]; then
    echo "Neutral sources compiled with GTK or WebKitGTK include folders:" >&2
    echo "$leaks" >&2
    status=1
  fi
fi
[ "$status" -ne 0 ] && exit "$status"

if [ "${1:-}" = "--build" ]; then
  jobs="${TAMBERLYNE_JOBS:-$(nproc)}"
  cmake --build build/neutral -j"$jobs"
  ctest --test-dir build/neutral --output-on-failure -j"$jobs" --timeout 300
  if ctest --test-dir build/neutral -N -L 'gtk|e2e' | grep -q 'Total Tests: [1-9]'; then
    echo "The neutral build holds display tests" >&2
    exit 1
  fi
fi
echo "Neutral libraries configure without GTK and WebKitGTK"
