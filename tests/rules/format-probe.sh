#!/bin/sh
# A throw-away repository whose base commit holds a well laid-out file and
# whose working tree changes one line badly and adds a new badly laid-out
# file: scripts/format-check must name both (and not the untouched lines).
set -eu
check="$1"
style="$2"
. "$(dirname "$0")/probe-repo.sh"
cp "$style" .clang-format
mkdir -p src scripts
printf 'int kept(int  a) { return a; }\n\nint changed(int a)\n{\n    return a;\n}\n' > src/probe.cpp
git add -A
git commit -qm base
git rev-parse HEAD > scripts/format-base
printf 'int kept(int  a) { return a; }\n\nint changed(int a)\n{\n    return a+1;\n}\n' > src/probe.cpp
printf 'int added( int a ){return a;}\n' > src/added.cpp
python3 "$check" "$dir" || true
