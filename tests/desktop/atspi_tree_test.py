#!/usr/bin/python3
"""What a screen reader finds in the editor: the AT-SPI tree of the main window and of the field
dialog, read the way Orca reads it, on an X server and a session bus of the test's own.

Every control that takes the focus has a name and the role a reader announces for its kind; the
radio buttons are radio buttons; the dialog opens with the focus on its first list; the status bar
has its parts; the preview's text is the lines yorvane-render prints for the same file.

Exit status 77 (skipped, with the reason on standard output) where no X server, session bus or
AT-SPI can be started here.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
WAIT_SECONDS = 20  # for the server, the bus and the editor to appear

# A text whose drawn lines stay the same for as long as the test runs (the year changes only at
# New Year, the weekday at midnight, which the comparison is retried across), with each
# justification.
DATA = (b'% Title "Reader" DOSF%\r\n'
        b'First line of the text\r\n'
        b'%Center%Centred in %Year%\r\n'
        b'%Right%On the right\r\n'
        b'%Left%Weekday: %WDay%\r\n')

# Every control of the field dialog that takes the focus: its role and its name.
DIALOG_CONTROLS = [
    ("radio button", "Today's:"), ("combo box", "Today's value"),
    ("radio button", "Calculation Below"), ("combo box", "Month"), ("combo box", "Day"),
    ("text", "Year"), ("text", "Hour"), ("text", "Minute"), ("text", "Second"),
    ("radio button", "AM"), ("radio button", "PM"), ("combo box", "Main unit"),
    ("radio button", "Until Target Period"), ("radio button", "Since Target Period"),
    ("check box", "Years"), ("check box", "Months"), ("check box", "Weeks"), ("check box", "Days"),
    ("check box", "Hours"), ("check box", "Minutes"), ("check box", "Seconds"),
    ("combo box", "Operation"), ("text", "Figure"), ("check box", 'Add 1 ("Day 1" calculations)'),
    ("push button", "OK"), ("push button", "Cancel"), ("push button", "Help"),
]

# The main window's own controls that take the focus (the menus aside).
MAIN_CONTROLS = [
    ("text", "Title"), ("text", "Text"), ("text", "Preview text"), ("status bar", "Status"),
]


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def outer(editor, render):
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is not installed")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("at-spi2-core is not installed")
    xvfb, number = start_xvfb()
    if xvfb is None:
        skip("Xvfb did not start")
    try:
        env = dict(os.environ, DISPLAY=":" + number)
        env.pop("WAYLAND_DISPLAY", None)
        inner = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, "--inner",
                                editor, render], env=env, timeout=120)
        return inner.returncode
    finally:
        xvfb.terminate()
        xvfb.wait()


def display_is_free(number):
    """No server holds the display: neither its lock file nor its socket in the abstract namespace,
    which is shared with every process of the machine's network namespace even where /tmp is not.
    A client tries the abstract socket first, so a server elsewhere that holds it would answer the
    editor in place of the test's own."""
    import socket
    if os.path.exists("/tmp/.X%d-lock" % number):
        return False
    with socket.socket(socket.AF_UNIX) as s:
        try:
            s.bind("\0/tmp/.X11-unix/X%d" % number)
        except OSError:
            return False
    return True


def x_handshake(number):
    """Whether an X server answers on the display the way a client reaches it (the abstract socket
    first, then the file): a connection setup with no authorisation, and its reply's success byte."""
    import socket
    for address in ("\0/tmp/.X11-unix/X%d" % number, "/tmp/.X11-unix/X%d" % number):
        with socket.socket(socket.AF_UNIX) as s:
            s.settimeout(5)
            try:
                s.connect(address)
            except OSError:
                continue
            try:
                s.sendall(b"l\0\x0b\0\0\0\0\0\0\0\0\0")
                return s.recv(1) == b"\x01"
            except OSError:
                return False
    return False


def start_xvfb(attempts=8):
    """An X server on a free display number of the test's own, once a client's connection setup
    succeeds on it. A number is taken from a wide range so that servers of other tests and other
    sessions are not met; where two start at once on one number, one ends and another is tried."""
    import random
    numbers = [n for n in random.sample(range(100, 900), 200) if display_is_free(n)]
    for number in numbers[:attempts]:
        xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + WAIT_SECONDS
        while xvfb.poll() is None and time.time() < deadline:
            if x_handshake(number):
                time.sleep(0.3)  # still there a moment later: the number is its own
                if xvfb.poll() is None and x_handshake(number):
                    return xvfb, str(number)
            time.sleep(0.1)
        if xvfb.poll() is None:
            xvfb.terminate()
        xvfb.wait()
    return None, None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def focusable_controls(root, pyatspi):
    """(role, name) of each focusable object, the entries of the lists' drop-downs aside."""
    found = []
    for node in walk(root):
        if node.getRoleName() in ("list", "list item", "menu item", "menu", "menu bar"):
            continue
        if node.getState().contains(pyatspi.STATE_FOCUSABLE):
            found.append((node.getRoleName(), node.name, node))
    return found


def find_application(pyatspi, name):
    deadline = time.time() + WAIT_SECONDS
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def find_window(app, role, deadline_seconds=WAIT_SECONDS):
    deadline = time.time() + deadline_seconds
    while time.time() < deadline:
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.getRoleName() == role:
                return w
        time.sleep(0.2)
    return None


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL: " + what)


def check_controls(checks, where, found, expected):
    seen = [(role, name) for role, name, _ in found]
    for role, name in seen:
        checks.expect(bool(name and name.strip()), "%s: a focusable %s has no name" % (where, role))
    for control in expected:
        checks.expect(control in seen, "%s: no %s named %r among %r" % (where, control[0],
                                                                        control[1], seen))


def preview_lines(text):
    """Lines as a reader hears them: without the blanks at their ends and the empty lines
    above and below."""
    lines = [line.strip() for line in text.split("\n")]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def inner(editor, render):
    import pyatspi
    from gi.repository import Atspi

    work = tempfile.mkdtemp(prefix="yv-atspi-")
    data = os.path.join(work, "reader.dat")
    with open(data, "wb") as f:
        f.write(DATA)
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_RUNTIME_DIR=work, QT_QPA_PLATFORM="xcb")
    env.pop("QT_QPA_PLATFORMTHEME", None)
    program = subprocess.Popen([editor, data], env=env)
    checks = Checks()
    try:
        app = find_application(pyatspi, os.path.basename(editor))
        if app is None:
            if program.poll() is not None:
                print("FAIL: the editor ended with status %d" % program.returncode)
                return 1
            skip("the editor did not appear on the accessibility bus")
        main = find_window(app, "frame")
        checks.expect(main is not None, "the main window is not a frame")
        if main is None:
            main = app.getChildAtIndex(0)  # what the other checks find in it all the same
        check_controls(checks, "main window", focusable_controls(main, pyatspi), MAIN_CONTROLS)

        nodes = {(n.getRoleName(), n.name): n for n in walk(main)}
        status = nodes.get(("status bar", "Status"))
        if status is not None:
            parts = [status.getChildAtIndex(i).name for i in range(status.childCount)]
            checks.expect(len(parts) == 4 and all(parts), "status bar parts: %r" % parts)
            checks.expect(any(p.startswith("Line 1, Column 1") for p in parts),
                          "status bar parts: no caret part in %r" % parts)

        preview = nodes.get(("text", "Preview text"))
        if preview is not None:
            rendered = []
            shown = []
            for attempt in range(2):  # once more across a change of day
                out = subprocess.run([render, data], env=env, capture_output=True, check=True)
                rendered = preview_lines(out.stdout.decode("latin-1"))
                time.sleep(1.5)  # a tick of the preview
                text = preview.queryText()
                shown = preview_lines(text.getText(0, -1))
                if shown == rendered:
                    break
            checks.expect(len(rendered) == 4, "yorvane-render printed %r" % rendered)
            checks.expect(shown == rendered,
                          "the preview reads %r, yorvane-render prints %r" % (shown, rendered))

        # The field dialog, opened from its menu command. The dialog runs its own loop inside
        # the command, so the press is answered only when the dialog closes: it is not waited for.
        field_edit = next((n for n in walk(main)
                           if n.getRoleName() == "menu item" and n.name == "Field Edit"), None)
        checks.expect(field_edit is not None, "no menu item Field Edit")
        if field_edit is None:
            return 1
        Atspi.set_timeout(500, -1)
        try:
            field_edit.queryAction().doAction(0)
        except Exception:
            pass
        Atspi.set_timeout(25000, -1)
        dialog = find_window(app, "dialog")
        checks.expect(dialog is not None, "the field dialog did not open")
        if dialog is None:
            return 1
        checks.expect(dialog.name == "Yorvane Date Field", "the dialog is named %r" % dialog.name)
        found = focusable_controls(dialog, pyatspi)
        check_controls(checks, "field dialog", found, DIALOG_CONTROLS)
        checks.expect(not any(role == "check box" and name in ("AM", "PM", "Today's:")
                              for role, name, _ in found), "a radio button reads as a check box")
        focused = [(role, name) for role, name, node in found
                   if node.getState().contains(pyatspi.STATE_FOCUSED)]
        checks.expect(focused == [("combo box", "Today's value")],
                      "the dialog opens with the focus on %r" % focused)
        # The radio buttons are checked by the dialog: a new field has "Today's:" and "AM".
        checked = sorted(name for role, name, node in found if role == "radio button" and
                         node.getState().contains(pyatspi.STATE_CHECKED))
        checks.expect(checked == ["AM", "Today's:", "Until Target Period"],
                      "checked radio buttons: %r" % checked)
        cancel = next(node for role, name, node in found if name == "Cancel")
        Atspi.set_timeout(500, -1)
        try:
            cancel.queryAction().doAction(0)
        except Exception:
            pass
        Atspi.set_timeout(25000, -1)
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        shutil.rmtree(work, ignore_errors=True)
    if checks.failures:
        return 1
    print("The editor's AT-SPI tree reads as it should.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2], sys.argv[3]))
    if len(sys.argv) != 3:
        print("usage: atspi_tree_test.py EDITOR RENDER", file=sys.stderr)
        sys.exit(2)
    sys.exit(outer(sys.argv[1], sys.argv[2]))
