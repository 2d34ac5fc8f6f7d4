#!/usr/bin/env bash
# Checks that a plug-in module exports exactly the symbols its version script
# allows (cmake/exports-*.map): its entry points, nothing of what is linked into it.
#   exported-symbols.sh MODULE.so EXPORTS.map
set -euo pipefail
module="$1" map="$2"
allowed=$(sed -n '/global:/,/local:/p' "$map" | grep -oE '^[[:space:]]+[A-Za-z_][A-Za-z0-9_]*;' | tr -d ' \t;' | sort)
exported=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)
if [ "$exported" != "$allowed" ]; then
    echo "$(basename "$module") exports $(echo "$exported" | wc -l) symbols; allowed: $(echo $allowed)" >&2
    diff <(echo "$allowed") <(echo "$exported") | head -n 40 >&2
    exit 1
fi
echo "$(basename "$module"): exports only $(echo $allowed)"
