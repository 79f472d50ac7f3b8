#!/bin/bash
# Orca, the screen reader, reads the program: the steps of orca_steps.txt
# (keys, clicks, and what Orca must say after each) run against the real
# program under Orca, headless, in a session of its own.
#
#   orca_test.sh ORCA PROGRAM NOFORM-PROGRAM [STEPS-FILE]
#
# The session (session.sh, a11ysession.sh) has its own X server, session
# bus, accessibility bus and registry, a window manager (openbox: it makes
# the program's window active, and Orca presents only active windows), and
# a private HOME: there ALSA's default device is "type null" and
# speech-dispatcher, which Orca starts, synthesises with espeak-ng into it,
# so speech goes nowhere; Orca's debug file records every utterance.
# orca_driver.py starts Orca (through orca_wrapper.py) and the programs,
# sends the keys and compares what Orca said.
#
# The script runs in a PID namespace of its own (session.sh): every process
# started here, down to what D-Bus activation starts and speech-dispatcher,
# which detaches itself, ends when it ends, even when it is killed outright,
# and nothing else on the machine is touched.
#
# ORCA_TEST_LOGS=DIR keeps Orca's debug files and the session's logs there.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
orca=$1
# An installed program instead of the build's, as for program_test.sh.
program=${STUNDENPLAN_PROGRAM:-$2}
noform=$3
steps=${4:-$here/orca_steps.txt}

source "$here/../support/session.sh"
own_namespace "$@"
source "$here/../support/a11ysession.sh"

session=

cleanup() {
    stop_a11y "$session"
    if [ -n "${ORCA_TEST_LOGS:-}" ] && [ -n "$session" ]; then
        mkdir -p "$ORCA_TEST_LOGS" && cp "$session"/*.log* "$session"/*.out \
            "$session"/*.err "$ORCA_TEST_LOGS"/ 2>/dev/null
    fi
    stop_session "$session"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL (orca): $*" >&2
    exit 1
}

start_session session || fail "no X server or session bus"

# The session's home is private (session.sh): there speech goes nowhere.
unset QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
# Orca reads one GSettings key; without dconf it would complain.
export GSETTINGS_BACKEND=memory
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
EOF
cp /etc/speech-dispatcher/modules/espeak-ng.conf "$XDG_CONFIG_HOME/speech-dispatcher/modules/"

openbox --sm-disable >"$session/openbox.log" 2>&1 &
window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 "the window manager" window_manager_up || fail "the window manager did not start"
start_a11y "$session" || fail "cannot switch accessibility on"

python3 "$here/orca_driver.py" --orca "$orca" --wrapper "$here/orca_wrapper.py" --dir "$session" \
    --program stundenplan="$program" --program stundenplan_noform="$noform" "$steps"
