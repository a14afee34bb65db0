#!/bin/bash
# Times every benchmark program with this interpreter, CPython 3 and Lua 5.4 in one run, prints
# the medians, our time divided by each peer's and our peak memory, checks the budget (every
# ratio to CPython below 1, start-up under 5 ms, peak memory under 20 MB), then runs the
# numeric core's micro-benchmarks when they were built.
#   bench/run.sh [--against OTHER_BUILD_DIR] [BUILD_DIR] [RUNS]
# With --against, another build's interpreter (the previous one, say) is timed in the same
# runs: two more columns give its median and ours divided by it, above 1 where this build is
# slower, and the programs where it is are listed at the end.
# Needs hyperfine, lua5.4 and GNU time (Debian packages); python3 is the CPython peer.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
other=
if [ "${1:-}" = --against ]; then
    other=$(cd "${2:?--against needs a build directory}" && pwd)/basic
    shift 2
fi
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
basic=$build/basic
python=$(command -v python3)
# Time the interpreter itself, not a version-manager shim in front of it.
real_python=$("$python" -c 'import sys; print(sys.executable)')
lua=$(command -v lua5.4 || command -v lua || true)
command -v hyperfine >/dev/null || { echo "hyperfine is missing (apt-get install hyperfine)"; exit 1; }
[ -x "$basic" ] || { echo "$basic is missing: build first"; exit 1; }
[ -z "$other" ] || [ -x "$other" ] || { echo "$other is missing"; exit 1; }
# No shell between hyperfine and the interpreters.  Standard input is /dev/null: hyperfine
# before 1.16 always gives that, later ones are told so.
timing=(-N --style none --runs "$runs" --warmup 1 --output null)
hyperfine --help | grep -q -- '--input' && timing+=(--input /dev/null)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for prog in "$here"/basic/*.bas; do
    name=$(basename "$prog" .bas)
    # The other build right after ours, so that both meet the machine in the same state.
    cmds=(-n basic "$basic $prog")
    [ -n "$other" ] && cmds+=(-n other "$other $prog")
    cmds+=(-n python "$real_python $here/python/$name.py")
    [ -n "$lua" ] && [ -f "$here/lua/$name.lua" ] && cmds+=(-n lua "$lua $here/lua/$name.lua")
    hyperfine "${timing[@]}" --export-json "$out/$name.json" "${cmds[@]}" >/dev/null
done
"$real_python" - "$out" "$basic" "$here/basic" "$other" <<'PY'
import json, os, subprocess, sys
d, basic, programs, other = sys.argv[1:5]

def peak_kb(prog):
    # Peak resident memory of one run, measured by GNU time: a child of this process would
    # start with the resident size of the Python process it was forked from.
    if not os.access("/usr/bin/time", os.X_OK):
        return None
    r = subprocess.run(["/usr/bin/time", "-f", "%M", basic, prog], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return int(r.stderr.split()[-1])

head = (f"{'program':10} {'basic s':>9} {'python s':>9} {'lua s':>9} {'b/py':>6} {'b/lua':>6}"
        f" {'peak MB':>8}")
print(head + (f" {'other s':>9} {'b/other':>8}" if other else ""))
over = []
slower = []
for f in sorted(os.listdir(d)):
    name = f[:-5]
    med = {x["command"]: x["median"] for x in json.load(open(os.path.join(d, f)))["results"]}
    b, p = med["basic"], med["python"]
    l = med.get("lua")
    ls = f"{l:9.3f}" if l else f"{'-':>9}"
    lr = f"{b / l:6.2f}" if l else f"{'-':>6}"
    kb = peak_kb(os.path.join(programs, name + ".bas"))
    mb = kb / 1024 if kb is not None else 0
    ms = f"{mb:8.1f}" if kb is not None else f"{'-':>8}"
    row = f"{name:10} {b:9.3f} {p:9.3f} {ls} {b / p:6.2f} {lr} {ms}"
    if other:
        o = med["other"]
        row += f" {o:9.3f} {b / o:8.2f}"
        if round(b / o, 2) > 1:  # as the column shows it
            slower.append(f"{name} ({b / o:.2f})")
    print(row)
    if b >= p:
        over.append(f"{name}: slower than CPython")
    if name == "startup" and b >= 0.005:
        over.append(f"start-up {b * 1000:.1f} ms, budget 5 ms")
    if mb >= 20:
        over.append(f"{name}: peak memory {mb:.1f} MB, budget 20 MB")
print("budget met" if not over else "over budget: " + "; ".join(over))
if other:
    print(f"against {other}: " +
          ("no program slower" if not slower else "slower in " + ", ".join(slower)))
PY
if [ -x "$build/numbers_bench" ]; then
    echo
    echo "numeric core ($build/numbers_bench):"
    "$build/numbers_bench" --benchmark_min_time=0.2
fi
