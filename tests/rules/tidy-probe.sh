#!/bin/sh
# A throw-away repository whose base commit is empty and whose working tree
# adds one file with a planted bug and a private member named against the
# rule, compiled by a compile_commands.json of its own: scripts/tidy-check
# must report both.
set -eu
check="$1"
tidy="$2"
. "$(dirname "$0")/probe-repo.sh"
cp "$tidy" .clang-tidy
mkdir -p src scripts build
: > scripts/format-base
git add -A
git commit -qm base
git rev-parse HEAD > scripts/format-base
cat > src/planted.cpp <<'CPP'
#include <string>

class Planted {
public:
    std::string name() { std::string s; s = 65; return s; }

private:
    int count = 0;
};
CPP
printf '[{"directory": "%s", "command": "c++ -std=c++20 -c %s/src/planted.cpp", "file": "%s/src/planted.cpp"}]\n' \
    "$dir/build" "$dir" "$dir" > build/compile_commands.json
python3 "$check" "$dir" --build "$dir/build" -j 1 || true
