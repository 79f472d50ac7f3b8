# Runs Orca as it is, with these changes for a test session:
#
#   python3 orca_wrapper.py ORCA-SCRIPT ORCA-ARGUMENTS...
#
# - its --debug-file is written line by line: Orca opens it with Python's
#   8 KiB buffer, so that a reader following the file would see what a key
#   made Orca say only once later output pushed it out;
# - ORCA_SET="name=literal;name=literal" changes Orca's default settings
#   for this run, e.g. "readFullRowInGUITable=False": until Orca 48 the
#   names of orca.settings; Orca 51 keeps its settings in GSettings (the
#   session's is the memory backend, so they last as long as this process)
#   and knows the old names as the keys' "migration keys", through which
#   they are found here. Orca 51 has no --user-prefs either, which is
#   left out for it.
#
# Orca's search for other Orcas of the user (`pgrep -u UID -x orca`, behind
# --replace, which SIGKILLs what it finds, and behind the refusal to start
# beside one) finds only this session's: orca_test.sh runs in a PID
# namespace of its own with a /proc of its own, so that the Orcas of other
# test sessions and of the user's desktop are out of its sight.
#
# The debug file's name comes from the command line; ORCA_LOG names it too.
# ORCA_VERSION_FILE receives the version of the Orca that runs here, before
# it starts: its wording differs from version to version.
import ast
import builtins
import os
import runpy
import sys

_log = os.path.abspath(os.environ["ORCA_LOG"])
_open = builtins.open


def _open_line_buffered(file, mode="r", *args, **kwargs):
    if mode == "w" and isinstance(file, str) and os.path.abspath(file) == _log:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = _open_line_buffered

import orca.orca_platform

with _open(os.environ["ORCA_VERSION_FILE"], "w") as version_file:
    version_file.write(orca.orca_platform.version + "\n")

try:
    import orca.settings as legacy_settings
except ImportError:
    legacy_settings = None


def _set_gsetting(name, value):
    from gi.repository import GLib

    from orca import gsettings_registry
    from orca import speech_presenter  # noqa: F401 (declares the speech settings)

    registry = gsettings_registry.get_registry()
    for (schema, key), setting in registry._descriptors.items():
        if setting.migration_key == name and setting.gtype:
            gsettings = registry.get_settings(schema, "default")
            if gsettings is None:
                sys.exit("orca_wrapper: no GSettings schema for Orca's %s" % schema)
            gsettings.set_value(key, GLib.Variant(setting.gtype, value))
            return
    sys.exit("orca_wrapper: Orca has no setting %s" % name)


for item in filter(None, os.environ.get("ORCA_SET", "").split(";")):
    name, value = item.split("=", 1)
    name, value = name.strip(), ast.literal_eval(value.strip())
    if legacy_settings is None:
        _set_gsetting(name, value)
    elif hasattr(legacy_settings, name):
        setattr(legacy_settings, name, value)
    else:
        sys.exit("orca_wrapper: Orca has no setting %s" % name)

sys.argv = sys.argv[1:]
if legacy_settings is None:
    sys.argv = [arg for arg in sys.argv if not arg.startswith("--user-prefs=")]
runpy.run_path(sys.argv[0], run_name="__main__")
