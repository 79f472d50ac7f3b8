#!/bin/bash
# The program's layers, from the top down; a file may include headers of its
# own layer and of the layers below it, never of one above.
#
#   layers_test.sh SOURCE-DIR      (the src folder)
set -uo pipefail

layers=(program toolkit platform controls base)
cd "$1" || exit 1

rank() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && echo "$i" && return
    done
    echo -1
}

status=0
for layer in "${layers[@]}"; do
    [ -d "$layer" ] || { echo "no layer folder $layer"; status=1; continue; }
done
for dir in */; do
    dir=${dir%/}
    [ "$(rank "$dir")" -ge 0 ] || { echo "$dir/ is no layer: add it to the list"; status=1; }
done
while IFS= read -r file; do
    own=$(rank "${file%%/*}")
    while IFS= read -r line; do
        target=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$line")
        [ -n "$target" ] || continue
        case $target in
        */*) ;;
        *)
            echo "$file: includes \"$target\" without its layer"
            status=1
            continue
            ;;
        esac
        theirs=$(rank "${target%%/*}")
        if [ "$theirs" -lt 0 ]; then
            echo "$file: includes \"$target\", which is in no layer"
            status=1
        elif [ "$theirs" -lt "$own" ]; then
            echo "$file: includes \"$target\" of a layer above its own"
            status=1
        fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
[ $status = 0 ] && echo "Every include runs down the layers: ${layers[*]}"
exit $status
