#!/bin/bash
# Runs every golden transcript under the given directory through the real binary:
#   NAME.bas  optional program, run as `basic NAME.bas`
#   NAME.in   typed lines (standard input); /dev/null when absent
#   NAME.out  expected standard output (UTF-8)
#   NAME.status  expected exit status (0 when absent)
#   NAME.args optional extra command-line arguments (one line)
#   NAME.lpt  optional expected printer output: the file named by --printer= in NAME.args,
#             else LPT1.TXT, as the run left it in the scratch directory
# Every case runs twice against the same expected files: as written, and with --no-decode
# first among the host options, so that the decoded forms and the program text are held to
# the same transcript.  Each run has a fresh scratch directory holding a copy of the case's
# directory; its output goes beside that directory, where the program cannot see it.  Runs
# go several at a time (BASIC_TEST_JOBS, by default four per processor, as many of them wait
# on the clock rather than compute).
#   tests/programs/run.sh BASIC ROOT [FILTER]
set -u
basic=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
filter=${3:-}
max_jobs=${BASIC_TEST_JOBS:-$((4 * $(nproc 2>/dev/null || echo 2)))}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs the case NAME.out at `base` in the scratch directory `work`, with the host option `way`
# ("" for none) before the case's arguments.  Prints nothing when the run gives the expected
# files, else what differs.
run_case() {
    local base=$1 work=$2 way=$3
    local case_name=${base#"$root"/}
    local name=$case_name${way:+ ($way)}
    cp -r "${base%/*}" "$work"
    local args=() case_args=() prog=() input=/dev/null expected_status=0 status
    [ -n "$way" ] && args=("$way")
    [ -f "$base.args" ] && read -r -a case_args < "$base.args"
    args+=("${case_args[@]}")
    [ -f "$base.bas" ] && prog=("${base##*/}.bas")
    [ -f "$base.in" ] && input="$base.in"
    [ -f "$base.status" ] && read -r expected_status < "$base.status"
    (cd "$work" &&
        exec timeout 20 "$basic" "${args[@]}" "${prog[@]}" < "$input" > "$work.stdout" 2> "$work.stderr")
    status=$?
    if ! diff -u --label "$case_name.out (expected)" --label "$name (actual)" \
            "$base.out" "$work.stdout" > "$work.diff"; then
        echo "FAIL $name"
        head -40 "$work.diff"
    elif [ "$status" != "$expected_status" ]; then
        echo "FAIL $name: exit status $status, expected $expected_status"
        head -5 "$work.stderr"
    elif [ -f "$base.lpt" ]; then
        local printer=LPT1.TXT a
        for a in "${args[@]}"; do [[ "$a" == --printer=* ]] && printer=${a#--printer=}; done
        if ! diff -u --label "$case_name.lpt (expected)" --label "$printer (actual)" \
                "$base.lpt" "$work/$printer" > "$work.diff" 2>&1; then
            echo "FAIL $name: printer output"
            head -40 "$work.diff"
        fi
    fi
}

mapfile -t cases < <(find "$root" -name '*.out' | sort)
count=0
running=0
reports=()
for out in "${cases[@]}"; do
    base=${out%.out}
    [ -n "$filter" ] && [[ "${base#"$root"/}" != *"$filter"* ]] && continue
    count=$((count + 1))
    for way in "" --no-decode; do
        work="$scratch/$count${way:+-no-decode}"
        run_case "$base" "$work" "$way" > "$work.report" &
        reports+=("$work.report")
        running=$((running + 1))
        if [ "$running" -ge "$max_jobs" ]; then
            wait -n
            running=$((running - 1))
        fi
    done
done
wait
fail=0
for report in "${reports[@]}"; do
    [ -s "$report" ] || continue
    cat "$report"
    fail=$((fail + 1))
done
echo "$count transcripts, each run both ways; $fail runs failed"
[ "$fail" = 0 ]
