# shellcheck shell=bash
# Sourced by the scripts that run programs under Wine: the prefix's server
# (WINEPREFIX), ended and started again so that a change of the prefix's
# settings takes effect.
#
#   wine_server_end        ends the server and waits until it is gone
#   wine_server_start      ends the server as wine_server_end, then starts
#                          one that stays when its last program ends
#   wine_set_dpi DPI       the display's DPI (LogPixels), as Windows takes it
#                          from its display settings, then wine_server_end:
#                          Wine reads it when its server starts, and the
#                          server writes it to the prefix when it ends
#
# Each fails when a step does and says which on the standard error.

wine_server_end() {
    # -k ends with 1 when no server runs, which is as good; -w waits until
    # the server has written the registry and let go of the prefix.
    timeout 60 wineserver -k 2>/dev/null
    timeout 60 wineserver -w || {
        echo "the server of $WINEPREFIX did not end within 60 s" >&2
        return 1
    }
}

wine_server_start() {
    local try status
    for try in 1 2 3; do
        wine_server_end || return
        timeout 20 wineserver -p 2>/dev/null
        status=$?
        # 2: a server runs already. A program of the prefix that was still
        # starting when the old server ended starts one of its own, which
        # would end with its last program.
        [ "$status" = 2 ] || break
    done
    [ "$status" = 0 ] || echo "wineserver -p ended with $status, $try times" >&2
    return "$status"
}

wine_set_dpi() {
    local status saved
    # Not read through a pipe: the programs that wine starts for the prefix
    # hold on to it.
    timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
        >/dev/null 2>&1
    status=$?
    if [ "$status" != 0 ]; then
        echo "wine reg add LogPixels $1 ended with $status" >&2
        return "$status"
    fi
    wine_server_end || return
    # A server that does not end when asked is killed, and then its registry
    # is not written: the value is read back from the prefix's file.
    saved=$(awk 'index($0, "[") == 1 { desktop = index($0, "[Control Panel\\\\Desktop]") == 1 }
        desktop && /^"LogPixels"=dword:/ { sub(/^"LogPixels"=dword:/, ""); print; exit }' "$WINEPREFIX/user.reg")
    if [ "$((16#${saved:-0}))" != "$1" ]; then
        echo "the prefix's registry holds LogPixels ${saved:-nothing}, not $1" >&2
        return 1
    fi
}
