# Sourced by the probes of the layout and tidy checks: makes a throw-away git
# repository in $dir, removed on exit, and enters it.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
git init -q .
git config user.email probe@example.invalid
git config user.name probe
