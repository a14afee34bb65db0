#!/bin/bash
# Drives the interpreter in a real terminal (a tmux pane) as a user would: types a program,
# lists it, edits a line with the arrow keys, runs it, stops a loop with Ctrl-C, runs a command
# with SHELL (which gets the terminal as it was before the run), presses the light pen with the
# mouse and leaves with SYSTEM; the terminal settings must be as they were before.
set -u
basic=$1
command -v tmux >/dev/null || { echo "tmux is missing"; exit 1; }
sock="basic-test-$$"
tm() { tmux -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null' EXIT
scratch=$(mktemp -d)

# Waits until the pane shows `text` (a fixed string), up to ten seconds.
wait_for() {
    for _ in $(seq 100); do
        tm capture-pane -t t -p | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "FAIL: the screen never showed: $1"
    tm capture-pane -t t -p
    exit 1
}

tm new-session -d -s t -x 80 -y 25 "bash --norc --noprofile"
tm send-keys -t t "cd $scratch && stty -a > before; $basic; stty -a > after; echo ENDED" Enter
wait_for "БАЙТ ДОСТУПНО"
wait_for "БЕЙСИК:"
tm send-keys -t t '10 PRINT "ПРИВЕТ";I' Enter '20 I=I+1:GOTO 20' Enter 'LIST' Enter
wait_for '20 I=I+1:GOTO 20'
# Up to line 10 of the listing, change it in place, Enter stores it again.
tm send-keys -t t Up Up Up End '*2' Enter
tm send-keys -t t 'LIST 10' Enter
wait_for '10 PRINT "ПРИВЕТ";I*2'
tm send-keys -t t 'RUN' Enter
wait_for 'ПРИВЕТ 0'
tm send-keys -t t C-c
wait_for 'ОСТАНОВ В СТРОКЕ 20'
tm send-keys -t t 'SHELL "stty -a > during"' Enter 'PRINT 6*7' Enter
wait_for ' 42'
if ! diff "$scratch/before" "$scratch/during"; then
    echo "FAIL: the command SHELL ran did not get the terminal as it was"
    exit 1
fi
# The mouse is the light pen while a program polls it: a press on row 5, column 12.
tm send-keys -t t 'NEW' Enter '10 PEN ON' Enter '20 IF PEN(0)=0 THEN 20' Enter \
    '30 PRINT "PEN AT";PEN(6);PEN(7)' Enter 'RUN' Enter
sleep 0.3
tm send-keys -t t -l $'\e[<0;12;5M'
sleep 0.3
tm send-keys -t t -l $'\e[<0;12;5m'
wait_for 'PEN AT 5  12'
tm send-keys -t t 'SYSTEM' Enter
wait_for ENDED
if ! diff "$scratch/before" "$scratch/after"; then
    echo "FAIL: the terminal settings changed"
    exit 1
fi
rm -rf "$scratch"
echo "terminal session passed"
