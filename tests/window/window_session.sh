#!/bin/bash
# The window host without a display: SDL's offscreen (or dummy) video driver.  A program that
# draws and ends must leave the same final picture in the window's PNG as in the headless
# host's, and a signal (as a window close) must end a run that would go on forever.  Where
# SDL cannot open a window at all, the test is skipped.
set -u
basic=$1
# The GL drivers that SDL loads keep allocations to the end; a sanitizer build looks for
# leaks of its own elsewhere.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1

cat > draw.bas <<'BAS'
10 SCREEN 1: COLOR 1, 0
20 PRINT "Окно: ╔═╗ ЖЁ"
30 LINE (0, 40)-(319, 199), 2
40 LINE (319, 40)-(0, 199), 3
50 PSET (160, 20), 1
60 SYSTEM
BAS
cat > text.bas <<'BAS'
10 SCREEN 0: WIDTH 80: COLOR 14, 1
20 PRINT "Привет, мир! ░▒▓█ ┌─┐"
30 COLOR 7, 0: LOCATE 10, 10: PRINT "БЕЙСИК"
40 SYSTEM
BAS
printf '10 GOTO 10\n' > forever.bas

# A copy of the executable without the SDL2 module beside it starts without SDL2, runs
# programs as ever, and its window refuses with the reason and the status of a host that
# cannot start.
mkdir alone && cp "$basic" alone/basic
printf '10 PRINT 6*7\n20 SYSTEM\n' > answer.bas
if command -v readelf > /dev/null && readelf -d alone/basic | grep -qi 'NEEDED.*SDL'; then
    echo "FAIL: the executable needs SDL2 to start"; exit 1
fi
[ "$(alone/basic answer.bas < /dev/null)" = " 42 " ] || {
    echo "FAIL: the copy without the module does not run a program"; exit 1; }
SDL_VIDEODRIVER=offscreen alone/basic --window text.bas > /dev/null 2> alone.err
status=$?
[ $status -eq 2 ] || { echo "FAIL: a window without the module ended with status $status"; exit 1; }
grep -q "окно" alone.err || { echo "FAIL: a window without the module says: $(cat alone.err)"; exit 1; }

driver=""
for d in offscreen dummy; do
    SDL_VIDEODRIVER=$d timeout 20 "$basic" --window text.bas > /dev/null 2> probe.err
    status=$?
    if [ $status -eq 0 ]; then driver=$d; break; fi
    grep -q "окно" probe.err || { echo "FAIL: status $status: $(cat probe.err)"; exit 1; }
done
if [ -z "$driver" ]; then
    echo "SKIP: SDL opens no window here: $(cat probe.err)"
    exit 77
fi

for prog in draw text; do
    SDL_VIDEODRIVER=$driver timeout 20 "$basic" --window --screen-png=window.png $prog.bas || {
        echo "FAIL: the window run of $prog.bas ended with status $?"; exit 1; }
    timeout 20 "$basic" --screen-png=headless.png $prog.bas || {
        echo "FAIL: the headless run of $prog.bas ended with status $?"; exit 1; }
    [ "$(head -c 8 window.png | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || {
        echo "FAIL: $prog: the window wrote no PNG"; exit 1; }
    cmp -s window.png headless.png || { echo "FAIL: $prog: the window and headless pictures differ"; exit 1; }
done

SDL_VIDEODRIVER=$driver "$basic" --window --screen-png=forever.png forever.bas &
pid=$!
sleep 1
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || { echo "FAIL: the closed window's run ended with status $status"; exit 1; }
[ -s forever.png ] || { echo "FAIL: the closed window wrote no picture"; exit 1; }
echo "window session: OK ($driver)"
