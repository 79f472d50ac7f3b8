# Runs Orca as it is, with three changes for a test session:
#
#   python3 orca_wrapper.py ORCA-SCRIPT ORCA-ARGUMENTS...
#
#
# - its --debug-file is written line by line: Orca opens it with Python's
#   8 KiB buffer, so that a reader following the file would see what a key
#   made Orca say only once later output pushed it out;
# - its search for other Orcas of the user (`pgrep -u UID -x orca`, behind
#   --replace, which SIGKILLs what it finds, and behind the refusal to start
#   beside one) sees only the processes of this session, those that carry
#   its STUNDENPLAN_SESSION_MARK (tests/support/session.sh) in their
#   environment: on a shared machine it would otherwise kill the Orcas of
#   every other test session and user session;
# - ORCA_SET="name=literal;name=literal" changes Orca's default settings
#   (orca.settings) for this run, e.g. "readFullRowInGUITable=False".
#
# The debug file's name comes from the command line; ORCA_LOG names it too.
import ast
import builtins
import os
import runpy
import subprocess
import sys

_log = os.path.abspath(os.environ["ORCA_LOG"])
_mark = os.environ["STUNDENPLAN_SESSION_MARK"]
_open = builtins.open


def _open_line_buffered(file, mode="r", *args, **kwargs):
    if mode == "w" and isinstance(file, str) and os.path.abspath(file) == _log:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _open_line_buffered

_Popen = subprocess.Popen


class _SessionPopen(_Popen):
    def __init__(self, args, *rest, **kwargs):
        if isinstance(args, str) and args.startswith("pgrep ") and args.endswith(" -x orca"):
            args = (
                'for p in $(%s); do grep -qzxF "STUNDENPLAN_SESSION_MARK=%s" /proc/$p/environ '
                "2>/dev/null && echo $p; done" % (args, _mark)
            )
        super().__init__(args, *rest, **kwargs)


subprocess.Popen = _SessionPopen

if os.environ.get("ORCA_SET"):
    import orca.settings

    for item in os.environ["ORCA_SET"].split(";"):
        name, value = item.split("=", 1)
        name = name.strip()
        if not hasattr(orca.settings, name):
            sys.exit("orca_wrapper: Orca has no setting %s" % name)
        setattr(orca.settings, name, ast.literal_eval(value.strip()))

sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
