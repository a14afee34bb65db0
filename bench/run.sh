#!/bin/bash
# Times every benchmark program with this interpreter, CPython 3 and Lua 5.4 in one run and
# prints the medians and our time divided by each peer's.
#   bench/run.sh [BUILD_DIR] [RUNS]
# Needs hyperfine and lua5.4 (Debian packages); python3 is the CPython peer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
runs=${2:-5}
basic=$(cd "$build" && pwd)/basic
python=$(command -v python3)
# Time the interpreter itself, not a version-manager shim in front of it.
real_python=$("$python" -c 'import sys; print(sys.executable)')
lua=$(command -v lua5.4 || command -v lua || true)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for prog in "$here"/basic/*.bas; do
    name=$(basename "$prog" .bas)
    cmds=("$basic $prog" "$real_python $here/python/$name.py")
    [ -n "$lua" ] && [ -f "$here/lua/$name.lua" ] && cmds+=("$lua $here/lua/$name.lua")
    hyperfine --style none --runs "$runs" --warmup 1 --input /dev/null --output null \
        --export-json "$out/$name.json" "${cmds[@]}" >/dev/null
done
"$real_python" - "$out" <<'PY'
import json, os, sys
d = sys.argv[1]
print(f"{'program':10} {'basic s':>9} {'python s':>9} {'lua s':>9} {'b/py':>6} {'b/lua':>6}")
for f in sorted(os.listdir(d)):
    r = json.load(open(os.path.join(d, f)))["results"]
    med = [x["median"] for x in r]
    b, p = med[0], med[1]
    l = med[2] if len(med) > 2 else None
    ls = f"{l:9.3f}" if l else f"{'-':>9}"
    lr = f"{b / l:6.2f}" if l else f"{'-':>6}"
    print(f"{f[:-5]:10} {b:9.3f} {p:9.3f} {ls} {b / p:6.2f} {lr}")
PY
