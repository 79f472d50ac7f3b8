# shellcheck shell=bash
# Sourced by the scripts that drive the program's window over X11 as a user
# does, with xdotool, xclip, xwininfo and import: under Xvfb, Xwayland and
# Wine alike. Every wait here is for a condition, with a time-out. Each
# function hands back what it found by printing it, or in the variable whose
# name the caller gives.
#
# Two settings come from the environment:
#   DRIVER_LOG      file that gets the tools' messages (none unless set)
#   DRIVER_TIMEOUT  seconds that one wait may take (20 unless set)
#
#   until_true SECONDS COMMAND...
#                   runs COMMAND until it succeeds; returns 1 after SECONDS
#   wait_window TITLE [PID]
#                   prints the id of the first visible window whose title
#                   matches the regex TITLE; fails at the time-out or once
#                   process PID has ended, printing why
#   focus WINDOW    gives WINDOW the input focus and waits until the server
#                   has it there, so that the next key goes to it
#   wait_answer WINDOW
#                   focus, then a round trip through the program: Ctrl+C in
#                   the timetable (the current cell, a change to nothing on
#                   screen) until the clipboard changes. The program has then
#                   handled every event before, the window's first paint
#                   included
#   client_geometry WINDOW
#                   the client area's x y width height on the screen
#   stored_geometry [PERCENT]
#                   where the client area belongs: the stored place and size
#                   (524, 226, 446 x 515), times PERCENT/100 (100 unless given)
#   click WINDOW X Y
#                   a click at the client point (X, Y) of WINDOW
#   click_on WINDOW CONTROL
#                   a click in the middle of CONTROL: generate, statistics,
#                   clear, clear-statistics, close, first-lesson
#   control_point CONTROL
#                   that middle, in client coordinates
#   client_screenshot WINDOW FILE
#                   the client area as a PNG
#   copy VAR KEYS...
#                   puts a fresh marker on the clipboard, sends KEYS, waits
#                   until the clipboard holds something else and sets VAR to
#                   it as it is, line ends included; fails at the time-out
#   copy_lessons VAR WINDOW
#                   the 40 lessons into VAR: the first one clicked,
#                   Ctrl+Shift+End to the last, Ctrl+C
#   lessons_error TEXT CELL ROW-END
#                   prints what is wrong with TEXT as the copied timetable:
#                   8 rows of 5 cells, each matching the regex CELL, a tab
#                   between cells and ROW-END after each row (CR LF as the
#                   program writes it; Wine hands it to X11 with LF alone);
#                   nothing if nothing is wrong
#   scaled_back_error SCALED REFERENCE DIR
#                   how far a shot of the client area at a scaled desktop,
#                   scaled back to 446 x 515, differs from the shot at 100 %:
#                   the RMSE, nothing where the shots cannot be read; both
#                   are blurred by a pixel first, which evens out how the
#                   fonts' hinting falls at each size; its working files go
#                   to DIR

driver_tool() {
    "$@" 2>>"${DRIVER_LOG:-/dev/null}"
}

driver_timeout() {
    echo "${DRIVER_TIMEOUT:-20}"
}

# The middles of the controls, in the stored window description's client
# coordinates.
control_point() {
    case $1 in
    generate) echo 115 304 ;;         # Stundenplan erzeugen
    statistics) echo 295 304 ;;       # Statistik
    clear) echo 115 350 ;;            # Stundenplan löschen
    clear-statistics) echo 295 350 ;; # Statistik löschen
    close) echo 372 477 ;;            # Close
    first-lesson) echo 132 84 ;;      # Monday, first period
    *) return 1 ;;
    esac
}

# The time in microseconds, and whether a deadline in them has passed.
now_us() { echo "${EPOCHREALTIME//[.,]/}"; }
deadline_in() { echo $(($(now_us) + ${1%.*} * 1000000)); }
past() { [ "$(now_us)" -gt "$1" ]; }

until_true() {
    local end
    end=$(deadline_in "$1")
    shift
    until "$@"; do
        past "$end" && return 1
        sleep 0.05
    done
}

wait_window() {
    local title=$1 pid=${2:-} id end timeout
    timeout=$(driver_timeout)
    end=$(deadline_in "$timeout")
    until past "$end"; do
        id=$(driver_tool timeout 5 xdotool search --onlyvisible --name "$title" | head -1)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
            echo "no window titled '$title': the program ended"
            return 1
        fi
        sleep 0.05
    done
    echo "no visible window titled '$title' after $timeout s"
    return 1
}

client_geometry() {
    driver_tool timeout 5 xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4}
        /Absolute upper-left Y/ {y=$4} /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}

stored_geometry() {
    awk -v p="${1:-100}" 'BEGIN { split("524 226 446 515", n, " ")
        for (i = 1; i <= 4; i++) printf "%d%s", int(n[i] * p / 100 + 0.5), i < 4 ? " " : "\n" }'
}

# Whether WINDOW has the input focus; asks for it where it has not.
takes_focus() {
    [ "$(driver_tool timeout 5 xdotool getwindowfocus)" = "$1" ] && return 0
    driver_tool timeout 5 xdotool windowfocus "$1"
    return 1
}

focus() {
    until_true "$(driver_timeout)" takes_focus "$1" || {
        echo "window $1 did not get the focus in $(driver_timeout) s" >>"${DRIVER_LOG:-/dev/null}"
        return 1
    }
}

click() {
    local x y
    read -r x y _ < <(client_geometry "$1")
    driver_tool xdotool mousemove $((x + $2)) $((y + $3)) click 1
}

click_on() {
    local x y
    read -r x y < <(control_point "$2")
    click "$1" "$x" "$y"
}

wait_answer() {
    local answer
    focus "$1" && copy answer ctrl+c
}

client_screenshot() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    driver_tool timeout 20 import -window root -crop "${w}x$h+$x+$y" +repage "$2"
}

scaled_back_error() {
    convert "$1" -resize '446x515!' -blur 0x1 "$3/back.png" &&
        convert "$2" -blur 0x1 "$3/reference-blurred.png" || return 1
    compare -metric RMSE "$3/reference-blurred.png" "$3/back.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

# The clipboard as it is, or failure when nothing holds it.
clipboard() {
    local text
    text=$(driver_tool timeout 5 xclip -o -selection clipboard && echo .) || return 1
    [ "${text: -1}" = . ] || return 1
    printf '%s' "${text%.}"
}

clipboard_holds() {
    [ "$(clipboard)" = "$1" ]
}

copy() {
    local _var=$1 _marker="stundenplan-test-marker-$BASHPID-$RANDOM-${EPOCHREALTIME//[.,]/}" _text _end
    shift
    printf -v "$_var" '%s' ""
    # xclip stays in the background as the marker's owner until the program
    # takes the clipboard over (or the X server ends).
    printf '%s' "$_marker" | driver_tool xclip -selection clipboard -i
    until_true "$(driver_timeout)" clipboard_holds "$_marker" || {
        echo "the clipboard does not take the marker" >>"${DRIVER_LOG:-/dev/null}"
        return 1
    }
    driver_tool xdotool key --delay 20 "$@"
    _end=$(deadline_in "$(driver_timeout)")
    until past "$_end"; do
        if _text=$(clipboard && echo .) && [ "${_text%.}" != "$_marker" ]; then
            printf -v "$_var" '%s' "${_text%.}"
            return 0
        fi
        sleep 0.05
    done
    echo "the clipboard still holds the marker $(driver_timeout) s after $*" >>"${DRIVER_LOG:-/dev/null}"
    return 1
}

copy_lessons() {
    click_on "$2" first-lesson
    copy "$1" ctrl+shift+End ctrl+c
}

lessons_error() {
    local text=$1 cell=$2 row
    row="$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell$3"
    [[ $text =~ ^($row){8}$ ]] && return
    printf "the lessons read '%s'" "$(printf '%s' "$text" | sed -n l | tr -d '\n')"
}
