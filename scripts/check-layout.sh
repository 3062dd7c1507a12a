#!/usr/bin/env bash
# Checks the include rules of the layout: no program's folder includes another
# program's folder, the libraries below the programs include no program, and
# each designer folder includes only the designer folders listed before it in
# designer/CMakeLists.txt (so the designer's folders never include in a circle).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

report() { echo "layout: $*" >&2; status=1; }

programs=(designer ampcontrol routermanager)
for prog in "${programs[@]}"; do
  for other in "${programs[@]}"; do
    [ "$prog" = "$other" ] && continue
    if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$other/" "$prog"); then
      report "$prog includes $other:"$'\n'"$hits"
    fi
  done
done
for lib in platform devlink model panelkit plugins; do
  for prog in "${programs[@]}"; do
    if hits=$(grep -rn --include='*.h' --include='*.cpp' "#include \"$prog/" "$lib"); then
      report "$lib includes the program folder $prog:"$'\n'"$hits"
    fi
  done
done

# The designer's folders in their layer order.
mapfile -t order < <(sed -n '/^foreach(dir$/,/^  )$/p' designer/CMakeLists.txt | sed -n 's/^    \([a-z]*\).*/\1/p')
[ ${#order[@]} -gt 0 ] || report "no folder list found in designer/CMakeLists.txt"
for ((i = 0; i < ${#order[@]}; i++)); do
  dir=${order[$i]}
  allowed=" ${order[*]:0:$i} $dir "
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    target=$(sed -n 's/.*#include "designer\/\([a-z]*\)\/.*/\1/p' <<<"$line")
    case "$allowed" in *" $target "*) ;; *) report "designer/$dir includes designer/$target, a folder above it: $line" ;; esac
  done < <(grep -rn --include='*.h' --include='*.cpp' '#include "designer/' "designer/$dir" || true)
done
# Every designer folder is in the list.
for d in designer/*/; do
  d=${d%/}; d=${d#designer/}
  case " ${order[*]} " in *" $d "*) ;; *) report "designer/$d is not in the folder list of designer/CMakeLists.txt" ;; esac
done
exit $status
