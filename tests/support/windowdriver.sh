# shellcheck shell=bash
# Sourced by the scripts that drive the program's window over X11 as a user
# does, with xdotool, xclip, xwininfo and import: under Xvfb, Xwayland and
# Wine alike. Every wait here is for a condition, with a time-out (wait.sh).
# Each function hands back what it found by printing it, or in the variable
# whose name the caller gives. Where the controls lie comes from the window's
# stored description (resources/tfstundenplan.ui), read once.
#
# Two settings come from the environment:
#   DRIVER_LOG      file that gets the tools' messages (none unless set)
#   DRIVER_TIMEOUT  seconds that one wait may take (20 unless set)
#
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
#                   where the client area belongs as the description places
#                   it, times PERCENT/100 (100 unless given)
#   client_size     the client area's width and height, as the description
#                   has them
#   click WINDOW X Y
#                   a click at the client point (X, Y) of WINDOW
#   click_on WINDOW CONTROL
#                   a click in the middle of CONTROL: generate, statistics,
#                   clear, clear-statistics, close, timetable
#   control_point CONTROL
#                   that middle, in client coordinates
#   client_screenshot WINDOW FILE
#                   the client area as a PNG
#   copy VAR KEYS...
#                   puts a fresh marker on the clipboard, sends KEYS, waits
#                   until the clipboard holds something else and sets VAR to
#                   it as it is, line ends included; fails at the time-out
#   copy_lessons VAR WINDOW
#                   the 40 lessons into VAR: a click into the timetable,
#                   Ctrl+Home to the first lesson, Ctrl+Shift+End to the
#                   last, Ctrl+C
#   lessons_error TEXT CELL ROW-END
#                   prints what is wrong with TEXT as the copied timetable:
#                   8 rows of 5 cells, each matching the regex CELL, a tab
#                   between cells and ROW-END after each row (CR LF as the
#                   program writes it; Wine hands it to X11 with LF alone);
#                   nothing if nothing is wrong
#   scaled_back_error SCALED REFERENCE DIR
#                   how far a shot of the client area at a scaled desktop,
#                   scaled back to the client area's size, differs from the
#                   shot at 100 %: the RMSE, nothing where the shots cannot
#                   be read; both are blurred by a pixel first, which evens
#                   out how the fonts' hinting falls at each size; its
#                   working files go to DIR

# shellcheck source-path=SCRIPTDIR source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

driver_tool() {
    "$@" 2>>"${DRIVER_LOG:-/dev/null}"
}

driver_timeout() {
    echo "${DRIVER_TIMEOUT:-20}"
}

# The places of the description: for the window its Left, Top, width and
# height; for each control its x, y, width and height in the client area.
declare -A WINDOW_PLACES
while read -r name place; do
    WINDOW_PLACES[$name]=$place
done < <(awk '
    /<widget / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7) }
    /<property name="(Left|Top)"/ { side = $0 ~ /Left/ ? "left" : "top" }
    /<number>/ && side != "" { gsub(/[^0-9-]/, ""); place[side] = $0; side = "" }
    /<(x|y|width|height)>/ { gsub(/[^0-9-]/, ""); rect[name] = rect[name] " " $0 }
    END {
        for (n in rect) {
            split(rect[n], r, " ")
            if (n == "fstundenplan")
                print n, place["left"], place["top"], r[3], r[4]
            else
                print n, r[1], r[2], r[3], r[4]
        }
    }' "$(dirname "${BASH_SOURCE[0]}")/../../resources/tfstundenplan.ui")

# The middles of the controls, in the window's client coordinates.
control_point() {
    local name x y w h
    case $1 in
    generate) name=bstundenplan ;;                  # Stundenplan erzeugen
    statistics) name=bstatistik ;;                  # Statistik
    clear) name=bstundenplan_leeren ;;              # Stundenplan löschen
    clear-statistics) name=bstatistik_leeren ;;     # Statistik löschen
    close) name=BitBtn1 ;;                          # Close
    timetable) name=tstundenplan ;;
    *) return 1 ;;
    esac
    read -r x y w h <<<"${WINDOW_PLACES[$name]}"
    echo $((x + w / 2)) $((y + h / 2))
}

client_size() {
    local w h
    read -r _ _ w h <<<"${WINDOW_PLACES[fstundenplan]}"
    echo "$w $h"
}

# A visible window titled $1, whose id goes into the variable $3, or the end
# of process $2.
found_window() {
    printf -v "$3" '%s' "$(driver_tool timeout 5 xdotool search --onlyvisible --name "$1" | head -1)"
    [ -n "${!3}" ] || { [ -n "$2" ] && ! kill -0 "$2" 2>/dev/null; }
}

wait_window() {
    local title=$1 pid=${2:-} id=
    if ! wait_for "$(driver_timeout)" "a visible window titled '$title'" \
        found_window "$title" "$pid" id 2>/dev/null; then
        echo "no visible window titled '$title' after $(driver_timeout) s"
        return 1
    fi
    if [ -z "$id" ]; then
        echo "no window titled '$title': the program ended"
        return 1
    fi
    echo "$id"
}

client_geometry() {
    driver_tool timeout 5 xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4}
        /Absolute upper-left Y/ {y=$4} /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}'
}

stored_geometry() {
    awk -v p="${1:-100}" -v place="${WINDOW_PLACES[fstundenplan]}" 'BEGIN { split(place, n, " ")
        for (i = 1; i <= 4; i++) printf "%d%s", int(n[i] * p / 100 + 0.5), i < 4 ? " " : "\n" }'
}

# Whether WINDOW has the input focus; asks for it where it has not.
takes_focus() {
    [ "$(driver_tool timeout 5 xdotool getwindowfocus)" = "$1" ] && return 0
    driver_tool timeout 5 xdotool windowfocus "$1"
    return 1
}

focus() {
    wait_for "$(driver_timeout)" "the focus in window $1" takes_focus "$1" \
        2>>"${DRIVER_LOG:-/dev/null}"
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
    # shellcheck disable=SC2034 # copy sets answer by its name
    local answer
    focus "$1" && copy answer ctrl+c
}

client_screenshot() {
    local x y w h
    read -r x y w h < <(client_geometry "$1")
    driver_tool timeout 20 import -window root -crop "${w}x$h+$x+$y" +repage "$2"
}

scaled_back_error() {
    local w h
    read -r w h < <(client_size)
    convert "$1" -resize "${w}x$h!" -blur 0x1 "$3/back.png" &&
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

# Whether the clipboard holds something other than the marker $1; it goes
# into the variable $2.
clipboard_changed() {
    local _clip
    _clip=$(clipboard && echo .) && [ "${_clip%.}" != "$1" ] || return 1
    printf -v "$2" '%s' "${_clip%.}"
}

copy() {
    local _var=$1 _marker="stundenplan-test-marker-$BASHPID-$RANDOM-${EPOCHREALTIME//[.,]/}"
    shift
    printf -v "$_var" '%s' ""
    # xclip stays in the background as the marker's owner until the program
    # takes the clipboard over (or the X server ends).
    printf '%s' "$_marker" | driver_tool xclip -selection clipboard -i
    wait_for "$(driver_timeout)" "the clipboard to take the marker" clipboard_holds "$_marker" \
        2>>"${DRIVER_LOG:-/dev/null}" || return 1
    driver_tool xdotool key --delay 20 "$@"
    wait_for "$(driver_timeout)" "the clipboard to change after $*" clipboard_changed "$_marker" \
        "$_var" 2>>"${DRIVER_LOG:-/dev/null}"
}

copy_lessons() {
    click_on "$2" timetable
    copy "$1" ctrl+Home ctrl+shift+End ctrl+c
}

lessons_error() {
    local text=$1 cell=$2 row
    row="$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell"$'\t'"$cell$3"
    [[ $text =~ ^($row){8}$ ]] && return
    printf "the lessons read '%s'" "$(printf '%s' "$text" | sed -n l | tr -d '\n')"
}
