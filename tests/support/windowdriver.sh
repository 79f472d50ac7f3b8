# shellcheck shell=bash
# Sourced by the scripts that drive the program's window over X11 as a user
# does, with xdotool, xclip, xwininfo and import: under Xvfb, Xwayland and
# Wine alike. Every wait here is for a condition, with a time-out.
#
#   driver_log      file that gets the tools' messages (set before sourcing
#                   or later; /dev/null unless set)
#   driver_timeout  seconds that one wait may take (20 unless set)
#   row_end         what ends a copied row: CR LF, as the program writes it;
#                   Wine hands the text to X11 with LF alone
#
#   until_true SECONDS COMMAND...
#                   runs COMMAND until it succeeds; returns 1 after SECONDS
#   wait_window TITLE [PID]
#                   prints the id of the first visible window whose title
#                   matches the regex TITLE; fails at the time-out or once
#                   process PID has ended
#   focus WINDOW    gives WINDOW the input focus and waits until the server
#                   has it there, so that the next key goes to it; sets the
#                   client area's corner for click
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
#   click X Y       a click at the client point (X, Y) of the window that
#                   focus last saw
#   click_on CONTROL
#                   a click in the middle of CONTROL: generate, statistics,
#                   clear, clear-statistics, close, first-lesson
#   client_screenshot WINDOW FILE
#                   the client area as a PNG
#   copy KEYS...    puts a fresh marker on the clipboard, sends KEYS, waits
#                   until the clipboard holds something else and sets $copied
#                   to it as it is, line ends included; fails at the time-out
#   copy_lessons    the 40 lessons into $copied: the first one clicked,
#                   Ctrl+Shift+End to the last, Ctrl+C
#   lessons_error TEXT CELL
#                   prints what is wrong with TEXT as the copied timetable:
#                   8 rows of 5 cells, each matching the regex CELL, a tab
#                   between cells and $row_end after each row; nothing if
#                   nothing is wrong
#   read_lessons CELL WHEN
#                   copy_lessons, then fails (with the sourcing script's
#                   fail and tools_said) unless every lesson matches the
#                   regex CELL; WHEN says at which point in the messages

driver_timeout=${driver_timeout:-20}
row_end=${row_end:-$'\r\n'}

# The middles of the controls, in the stored window description's client
# coordinates.
control_point() {
    case $1 in
    generate) echo 115 304 ;; # Stundenplan erzeugen
    statistics) echo 295 304 ;; # Statistik
    clear) echo 115 350 ;; # Stundenplan löschen
    clear-statistics) echo 295 350 ;; # Statistik löschen
    close) echo 372 477 ;; # Close
    first-lesson) echo 132 84 ;; # Monday, first period
    *) return 1 ;;
    esac
}

driver_tool() {
    "$@" 2>>"${driver_log:-/dev/null}"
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
    local title=$1 pid=${2:-} id end
    end=$(deadline_in "$driver_timeout")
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
    echo "no visible window titled '$title' after $driver_timeout s"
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
    until_true "$driver_timeout" takes_focus "$1" || {
        echo "window $1 did not get the focus in $driver_timeout s" >>"${driver_log:-/dev/null}"
        return 1
    }
    read -r client_x client_y _ < <(client_geometry "$1")
}

click() {
    driver_tool xdotool mousemove $((client_x + $1)) $((client_y + $2)) click 1
}

click_on() {
    local x y
    read -r x y < <(control_point "$1")
    click "$x" "$y"
}

wait_answer() {
    focus "$1" && copy ctrl+c
}

client_screenshot() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    driver_tool timeout 20 import -window root -crop "${w}x$h+$x+$y" +repage "$2"
}

# The clipboard as it is, or failure when nothing holds it.
# How far a shot at a scaled desktop, scaled back to the window's 446x515 at
# 100 %, differs from the shot at 100 %: the RMSE on stdout, nothing where
# the shots cannot be read. Both are blurred by a pixel first, which evens out
# how the fonts' hinting falls at each size. Its working files go to DIR.
#   scaled_back_error SCALED REFERENCE DIR
scaled_back_error() {
    convert "$1" -resize '446x515!' -blur 0x1 "$3/back.png" &&
        convert "$2" -blur 0x1 "$3/reference-blurred.png" || return 1
    compare -metric RMSE "$3/reference-blurred.png" "$3/back.png" null: 2>&1 |
        sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}

clipboard() {
    local text
    text=$(driver_tool timeout 5 xclip -o -selection clipboard && echo .) || return 1
    [ "${text: -1}" = . ] || return 1
    printf '%s' "${text%.}"
}

copy() {
    local marker="stundenplan-test-marker-$BASHPID-$RANDOM-${EPOCHREALTIME//[.,]/}" text end
    # shellcheck disable=SC2034
    copied=
    # xclip stays in the background as the marker's owner until the program
    # takes the clipboard over (or the X server ends).
    printf '%s' "$marker" | driver_tool xclip -selection clipboard -i
    until_true "$driver_timeout" clipboard_holds "$marker" || {
        echo "the clipboard does not take the marker" >>"${driver_log:-/dev/null}"
        return 1
    }
    driver_tool xdotool key --delay 20 "$@"
    end=$(deadline_in "$driver_timeout")
    until past "$end"; do
        if text=$(clipboard && echo .) && [ "${text%.}" != "$marker" ]; then
            # shellcheck disable=SC2034 # for the scripts that source this
            copied=${text%.}
            return 0
        fi
        sleep 0.05
    done
    echo "the clipboard still holds the marker $driver_timeout s after $*" >>"${driver_log:-/dev/null}"
    return 1
}

clipboard_holds() {
    [ "$(clipboard)" = "$1" ]
}

copy_lessons() {
    click_on first-lesson
    copy ctrl+shift+End ctrl+c
}

lessons_error() {
    local text=$1 cell=$2 row
    row="$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell$row_end"
    [[ $text =~ ^($row){8}$ ]] && return
    printf "the lessons read '%s'" "$(printf '%s' "$text" | sed -n l | tr -d '\n')"
}

read_lessons() {
    local error
    copy_lessons || fail "$2: the lessons could not be copied; $(tools_said)"
    error=$(lessons_error "$copied" "$1")
    [ -z "$error" ] || fail "$2: $error"
}
