#!/usr/bin/python3
"""The desktop entry and the file managers' actions, read and run as each
file manager reads and runs them, with a stand-in `norvane` first on PATH that
records the arguments it was given.

Each action, chosen on three files whose names hold spaces and both quotes,
must start one norvane with the vector `norvane --encrypt A B C` (or
--decrypt), and the desktop entry's "Open with" one `norvane A B C`. Every
file must also be what its file manager takes: the desktop entry passes
desktop-file-validate, Dolphin's service menu and Nemo's actions are key files
with the keys that those programs need, the Nautilus extension compiles, and
Thunar's actions, added to a user's uca.xml by the README's line, leave it a
file that Thunar's reader accepts, with the user's own action kept.

  check.py --desktop-entry FILE --dolphin FILE --nemo FILE FILE --nautilus FILE
           --thunar FILE --readme README.md --thunar-default FILE

Needs GLib's introspection for Python (Debian: python3-gi, gir1.2-glib-2.0)
and desktop-file-validate (desktop-file-utils).
"""
import argparse
import os
import pathlib
import py_compile
import re
import subprocess
import sys
import tempfile
import time
import types
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

# Names with spaces, single and double quotes, alone and together.
NAMES = ("it's here.bin", 'a "quoted" name.bin', "both ' and \" in one.bin")

failures = []


def check(condition, what):
    print(("ok: " if condition else "FAILED: ") + what)
    if not condition:
        failures.append(what)
    return condition


class Stub:
    """A `norvane` on PATH that writes its arguments to a file of its own per
    run, in the folder that its environment names: each case has a folder of
    its own, so that a run left over from one case (the runs of an entry that
    starts one program per file) cannot be taken for the next case's."""

    def __init__(self, folder):
        self.bin = folder / "bin"
        self.folder = folder
        self.cases = 0
        self.bin.mkdir()
        stub = self.bin / "norvane"
        stub.write_text('#!/bin/sh\n'
                        'record="$NORVANE_STUB_RECORDS/$$"\n'
                        'printf \'%s\\0\' "$(basename "$0")" "$@" >"$record.part" && mv "$record.part" "$record.argv"\n')
        stub.chmod(0o755)
        os.environ["PATH"] = f"{self.bin}:{os.environ['PATH']}"

    def next_case(self):
        self.cases += 1
        self.records = self.folder / f"records-{self.cases}"
        self.records.mkdir()
        os.environ["NORVANE_STUB_RECORDS"] = str(self.records)

    def first_run(self):
        """The arguments of the first run, once one has written them (None after a minute without)."""
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            records = sorted(self.records.glob("*.argv"))
            if records:
                return records[0].read_bytes().decode().split("\0")[:-1]
            time.sleep(0.05)
        return None

    def expect(self, start, expected, what):
        """Runs start(), then checks that one norvane ran with the vector expected."""
        self.next_case()
        try:
            start()
        except (GLib.Error, OSError) as error:
            return check(False, f"{what}: could not be started ({error})")
        argv = self.first_run()
        return check(argv == expected, f"{what} runs {expected!r}" + ("" if argv == expected else f", not {argv!r}"))


def launch_desktop_file(path, files):
    """Opens files with a desktop file as GIO's launcher does, which expands Exec by the desktop-entry rules."""
    info = Gio.DesktopAppInfo.new_from_filename(str(path))
    if info is None:
        raise OSError(f"GIO does not take {path}")
    info.launch([Gio.File.new_for_path(str(file)) for file in files], None)


def check_desktop_entry(path, stub, files):
    # Its hints (another category that could be added) are no faults.
    status = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
    faults = [line for line in status.stdout.splitlines() if ": error: " in line or ": warning: " in line]
    check(status.returncode == 0 and not faults, f"desktop-file-validate passes {path.name}" + "".join(
        "\n  " + fault for fault in faults))
    info = Gio.DesktopAppInfo.new_from_filename(str(path))
    if not check(info is not None, f"GIO reads {path.name}"):
        return
    check("application/octet-stream" in (info.get_supported_types() or []),
          "the desktop entry declares application/octet-stream, so that Open with offers it for any file")
    stub.expect(lambda: launch_desktop_file(path, files), ["norvane", *map(str, files)],
                "Open with NORVANE on three files")


def key_file(path, group):
    keys = GLib.KeyFile()
    try:
        keys.load_from_file(str(path), GLib.KeyFileFlags.NONE)
    except GLib.Error as error:
        check(False, f"{path.name} is a key file ({error.message})")
        return None
    if not check(keys.has_group(group), f"{path.name} is a key file with the group [{group}]"):
        return None
    return keys


def string(keys, group, key):
    try:
        return keys.get_string(group, key)
    except GLib.Error:
        return None


def string_list(keys, group, key):
    try:
        return keys.get_string_list(group, key)
    except GLib.Error:
        return []


def check_dolphin(path, stub, files, folder):
    keys = key_file(path, "Desktop Entry")
    if keys is None:
        return
    check(string(keys, "Desktop Entry", "Type") == "Service", "Dolphin's service menu is of the type Service")
    check(string_list(keys, "Desktop Entry", "MimeType") == ["all/allfiles"],
          "Dolphin's service menu is for files of every type, not folders (all/allfiles)")
    check(string_list(keys, "Desktop Entry", "X-KDE-Protocols") == ["file"],
          "Dolphin's service menu is for files on this machine, which KIO does not copy first")
    check("Write" in string_list(keys, "Desktop Entry", "X-KDE-Require"),
          "Dolphin's service menu is for files that can be written")
    actions = string_list(keys, "Desktop Entry", "Actions")
    check(actions == ["encrypt", "decrypt"], f"Dolphin's service menu lists the actions encrypt and decrypt: {actions}")
    for command in ("encrypt", "decrypt"):
        group = f"Desktop Action {command}"
        if not check(keys.has_group(group), f"Dolphin's service menu has [{group}]"):
            continue
        check(string(keys, group, "Name") == f"{command.capitalize()} with NORVANE",
              f"Dolphin's action {command} is named \"{command.capitalize()} with NORVANE\"")
        # KIO expands the action's Exec by the desktop-entry rules, as GIO's
        # launcher does for an application's: the action's line is given to
        # GIO in an application entry of its own.
        entry = folder / f"dolphin-{command}.desktop"
        launcher = GLib.KeyFile()
        launcher.set_string("Desktop Entry", "Type", "Application")
        launcher.set_string("Desktop Entry", "Name", command)
        launcher.set_string("Desktop Entry", "Exec", string(keys, group, "Exec") or "")
        launcher.save_to_file(str(entry))
        stub.expect(lambda: launch_desktop_file(entry, files), ["norvane", f"--{command}", *map(str, files)],
                    f"Dolphin's \"{command.capitalize()} with NORVANE\" on three files")


def nemo_expand(keys, files):
    """The command line that Nemo runs for the selection: each path in the
    quotes that Quote names, its double quotes escaped inside double quotes
    (and every quote escaped without Quote), the paths joined by Separator or
    a space, put in place of %F."""
    quote = {"single": "'", "double": '"', "backtick": "`"}.get(string(keys, "Nemo Action", "Quote") or "", "")
    escape = '"' if quote == '"' else "'\"" if quote == "" else ""
    paths = []
    for file in files:
        path = str(file)
        for character in escape:
            path = path.replace(character, "\\" + character)
        if quote == "" and (string(keys, "Nemo Action", "EscapeSpaces") or "").lower() == "true":
            path = path.replace(" ", "\\ ")
        paths.append(quote + path + quote)
    separator = string(keys, "Nemo Action", "Separator") or " "
    return (string(keys, "Nemo Action", "Exec") or "").replace("%F", separator.join(paths))


def check_nemo(path, stub, files):
    keys = key_file(path, "Nemo Action")
    if keys is None:
        return
    command = "encrypt" if "encrypt" in path.name else "decrypt"
    label = f"{command.capitalize()} with NORVANE"
    # What Nemo's loader requires of an action, and what makes it show on files.
    check(string(keys, "Nemo Action", "Name") == label, f"Nemo's action {path.name} is named \"{label}\"")
    check(string(keys, "Nemo Action", "Selection") == "notnone", f"Nemo's {label} is for one file or more")
    check(string_list(keys, "Nemo Action", "Extensions") == ["nodirs"], f"Nemo's {label} is for files, not folders")
    for program in string_list(keys, "Nemo Action", "Dependencies"):
        check(GLib.find_program_in_path(program) is not None, f"Nemo's {label} depends on {program}, found on PATH")
    # Nemo spawns the expanded line with g_spawn_command_line_async.
    line = nemo_expand(keys, files)
    stub.expect(lambda: GLib.spawn_command_line_async(line), ["norvane", f"--{command}", *map(str, files)],
                f"Nemo's \"{label}\" on three files")


class FakeMenuItem:
    """Nautilus.MenuItem, as far as the extension uses it."""

    def __init__(self, **properties):
        self.properties = properties
        self.handlers = []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))

    def activate(self):
        for signal, handler, data in self.handlers:
            if signal == "activate":
                handler(self, *data)


class FakeFileInfo:
    """Nautilus.FileInfo, as far as the extension uses it."""

    def __init__(self, location, directory=False):
        self.location = location
        self.directory = directory

    def get_location(self):
        return self.location

    def is_directory(self):
        return self.directory


def load_nautilus_extension(path):
    """The extension as nautilus-python loads it, with Nautilus's own module
    (which only Nautilus's process has) replaced by its menu item and the
    interface to implement."""
    nautilus = types.ModuleType("gi.repository.Nautilus")
    nautilus.MenuProvider = type("MenuProvider", (), {})
    nautilus.MenuItem = FakeMenuItem
    require_version = gi.require_version
    gi.require_version = lambda namespace, version: None if namespace == "Nautilus" else require_version(namespace,
                                                                                                            version)
    sys.modules["gi.repository.Nautilus"] = nautilus
    try:
        namespace = {"__name__": "norvane_nautilus", "__file__": str(path)}
        exec(compile(path.read_text(), str(path), "exec"), namespace)
    finally:
        gi.require_version = require_version
    return namespace


def check_nautilus(path, stub, files, folder):
    try:
        py_compile.compile(str(path), cfile=str(folder / "nautilus.pyc"), doraise=True)
        check(True, f"the Nautilus extension {path.name} compiles")
    except py_compile.PyCompileError as error:
        check(False, f"the Nautilus extension {path.name} compiles: {error.msg}")
        return
    extension = load_nautilus_extension(path)
    providers = [value for value in extension.values()
                 if isinstance(value, type) and issubclass(value, sys.modules["gi.repository.Nautilus"].MenuProvider)]
    if not check(len(providers) == 1, "the Nautilus extension offers one menu provider"):
        return
    provider = providers[0]()
    selection = [FakeFileInfo(Gio.File.new_for_path(str(file))) for file in files]
    cases = (
        ("three files (the extension API 4.0 of Nautilus 43)", (selection,), ["encrypt", "decrypt"]),
        ("three files (the extension API 3.0, with the window first)", (None, selection), ["encrypt", "decrypt"]),
        ("a folder among the files", (selection + [FakeFileInfo(Gio.File.new_for_path(str(folder)), True)],), []),
        ("a file that is not on this machine", (selection + [FakeFileInfo(Gio.File.new_for_uri("sftp://host/f"))],),
         []),
    )
    for what, arguments, offered in cases:
        items = provider.get_file_items(*arguments)
        labels = [item.properties.get("label") for item in items]
        expected = [f"{command.capitalize()} with NORVANE" for command in offered]
        check(labels == expected, f"Nautilus's menu on {what} offers {expected}" + (
            "" if labels == expected else f", not {labels}"))
        if what.startswith("three files (the extension API 4.0"):
            for command, item in zip(offered, items):
                stub.expect(item.activate, ["norvane", f"--{command}", *map(str, files)],
                            f"Nautilus's \"{command.capitalize()} with NORVANE\" on three files")


# The elements that Thunar's reader of uca.xml knows; any other makes it
# refuse the whole file, the user's own actions with it.
THUNAR_ELEMENTS = {"actions", "action", "icon", "name", "unique-id", "command", "description", "patterns",
                   "startup-notify", "directories", "audio-files", "image-files", "other-files", "text-files",
                   "video-files"}


def thunar_line(readme):
    """The README's line that adds the actions to a user's uca.xml."""
    lines = [line for line in readme.read_text().splitlines() if line.startswith("mkdir -p ~/.config/Thunar")]
    check(len(lines) == 1, "the README has one line that adds NORVANE's actions to Thunar")
    return lines[0] if lines else None


def thunar_expand(command, files):
    """The command line that Thunar runs for the selection: %F becomes every
    path quoted for the shell, separated by spaces, and /bin/sh -c runs it."""
    return re.sub("%[F%]", lambda match: " ".join(GLib.shell_quote(str(file)) for file in files)
                  if match.group() == "%F" else "%", command)


def check_thunar(actions, readme, default, stub, files, folder):
    line = thunar_line(readme)
    if line is None:
        return
    # The line as a user runs it, with the installed file and Thunar's
    # system-wide default, which it copies when the user has no uca.xml yet,
    # read from where this check has them.
    line = line.replace("/usr/share/norvane/thunar-actions.xml", str(actions))
    line = line.replace("/etc/xdg/Thunar/uca.xml", str(default))
    home = folder / "home"
    home.mkdir()
    environment = dict(os.environ, HOME=str(home))
    user_file = home / ".config/Thunar/uca.xml"
    for run in ("first", "second"):
        status = subprocess.run(["bash", "-c", line], env=environment, capture_output=True, text=True)
        check(status.returncode == 0, f"the README's line for Thunar succeeds run a {run} time" + (
            f": {status.stderr}" if status.returncode else ""))
    try:
        root = ElementTree.parse(user_file).getroot()
    except (OSError, ElementTree.ParseError) as error:
        check(False, f"the user's uca.xml is well-formed XML after the README's line ({error})")
        return
    unknown = {element.tag for element in root.iter()} - THUNAR_ELEMENTS
    check(root.tag == "actions" and not unknown, "the user's uca.xml holds only elements that Thunar reads" + (
        f", not {sorted(unknown)}" if unknown else ""))
    names = [action.findtext("name") for action in root.findall("action")]
    check(names == ["Open Terminal Here", "Encrypt with NORVANE", "Decrypt with NORVANE"],
          f"the user's uca.xml keeps their own action and holds NORVANE's two once each: {names}")
    for action in root.findall("action")[1:]:
        command = "encrypt" if action.findtext("name").startswith("Encrypt") else "decrypt"
        types_offered = {element.tag for element in action} & THUNAR_ELEMENTS
        check("directories" not in types_offered and {"other-files", "text-files"} <= types_offered,
              f"Thunar's \"{command.capitalize()} with NORVANE\" is for files of every type, not folders")
        shell_line = thunar_expand(action.findtext("command"), files)
        stub.expect(lambda: subprocess.Popen(["/bin/sh", "-c", shell_line]).wait(),
                    ["norvane", f"--{command}", *map(str, files)],
                    f"Thunar's \"{command.capitalize()} with NORVANE\" on three files")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop-entry", type=pathlib.Path, required=True)
    parser.add_argument("--dolphin", type=pathlib.Path, required=True)
    parser.add_argument("--nemo", type=pathlib.Path, nargs=2, required=True)
    parser.add_argument("--nautilus", type=pathlib.Path, required=True)
    parser.add_argument("--thunar", type=pathlib.Path, required=True)
    parser.add_argument("--thunar-default", type=pathlib.Path, required=True)
    parser.add_argument("--readme", type=pathlib.Path, required=True)
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as temporary:
        folder = pathlib.Path(temporary)
        stub = Stub(folder)
        (folder / "selected").mkdir()
        files = [folder / "selected" / name for name in NAMES]
        for file in files:
            file.write_bytes(b"content")
        for path in (arguments.desktop_entry, arguments.dolphin, *arguments.nemo, arguments.nautilus,
                     arguments.thunar):
            check(path.is_file(), f"{path} is there")
        if failures:
            return 1
        check_desktop_entry(arguments.desktop_entry, stub, files)
        check_dolphin(arguments.dolphin, stub, files, folder)
        for path in arguments.nemo:
            check_nemo(path, stub, files)
        check_nautilus(arguments.nautilus, stub, files, folder)
        check_thunar(arguments.thunar, arguments.readme, arguments.thunar_default, stub, files, folder)
    print(f"{len(failures)} failed" if failures else "every check passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
