#!/bin/bash
# Runs every golden transcript under the given directory through the real binary:
#   NAME.bas  optional program, run as `basic NAME.bas`
#   NAME.in   typed lines (standard input); /dev/null when absent
#   NAME.out  expected standard output (UTF-8)
#   NAME.status  expected exit status (0 when absent)
#   NAME.args optional extra command-line arguments (one line)
#   NAME.lpt  optional expected printer output: the file named by --printer= in NAME.args,
#             else LPT1.TXT, as the run left it in the scratch directory
# Each case runs in a fresh scratch directory holding a copy of the case's directory.
set -u
basic=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
filter=${3:-}
fail=0
count=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
while IFS= read -r out; do
    base=${out%.out}
    name=${base#"$root"/}
    [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
    count=$((count + 1))
    dir=$(dirname "$base")
    work="$scratch/$count"
    mkdir -p "$work"
    cp -r "$dir"/. "$work"/
    args=()
    [ -f "$base.args" ] && read -r -a args < "$base.args"
    prog=()
    [ -f "$base.bas" ] && prog=("$(basename "$base").bas")
    input=/dev/null
    [ -f "$base.in" ] && input="$base.in"
    expected_status=0
    [ -f "$base.status" ] && expected_status=$(cat "$base.status")
    actual=$(cd "$work" && timeout 20 "$basic" "${args[@]}" "${prog[@]}" < "$input" 2>"$work/.stderr"; echo "status=$?")
    status=${actual##*status=}
    actual=${actual%status=*}
    if ! diff -u --label "$name.out (expected)" --label "$name (actual)" "$out" <(printf '%s' "$actual") > "$work/.diff"; then
        echo "FAIL $name"
        head -40 "$work/.diff"
        fail=$((fail + 1))
    elif [ "$status" != "$expected_status" ]; then
        echo "FAIL $name: exit status $status, expected $expected_status"
        head -5 "$work/.stderr"
        fail=$((fail + 1))
    elif [ -f "$base.lpt" ]; then
        printer=LPT1.TXT
        for a in "${args[@]}"; do [[ "$a" == --printer=* ]] && printer=${a#--printer=}; done
        if ! diff -u --label "$name.lpt (expected)" --label "$printer (actual)" \
                "$base.lpt" "$work/$printer" > "$work/.diff" 2>&1; then
            echo "FAIL $name: printer output"
            head -40 "$work/.diff"
            fail=$((fail + 1))
        fi
    fi
done < <(find "$root" -name '*.out' | sort)
echo "$count transcripts, $fail failed"
[ "$fail" = 0 ]
