"""Runs programs in a private X server and drives their windows as a player would.

XServer starts its own Xvfb (the display number chosen by the server, so that tests can run
side by side), finds windows by their caption, sends real key events through XTEST, asks a
window to close as a window manager would, and reads the pixels a window shows. Program runs
a client in that server and hands out its standard output line by line.

Every wait is for a condition, with a time-out; nothing sleeps for a fixed time.
"""

import os
import queue
from array import array
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from Xlib import X, display as xdisplay, protocol

DEFAULT_TIMEOUT = 30.0


class HarnessError(Exception):
    pass


def run_main(main):
    """Exits with main()'s result; a HarnessError fails the run with its message on stderr."""
    try:
        sys.exit(main())
    except HarnessError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        sys.exit(1)


def play_game(usage, play):
    """The entry of a test run as `TEST SKARMO FONT_SOURCE`: starts the game in a fresh folder
    in a private X server, finds its window by its caption and calls
    play(server, program, window, reader) with a ScreenText of the font. Returns the exit
    code, 2 with `usage` on standard error for a wrong command line."""
    if len(sys.argv) != 3:
        print(usage, file=sys.stderr)
        return 2
    from screen_text import ScreenText

    binary, font_source = sys.argv[1], sys.argv[2]
    reader = ScreenText(font_source)
    with tempfile.TemporaryDirectory() as folder, XServer() as server:
        with server.launch([binary], cwd=folder) as program:
            play(server, program, server.find_window(game_caption(binary)), reader)
    return 0


# The folders the game keeps its tapes, settings and caches in, and the runtime folder of a
# session (speech-dispatcher keeps its socket there), with where each lies under a home.
OWN_FOLDERS = (("XDG_STATE_HOME", ".local/state"), ("XDG_CONFIG_HOME", ".config"),
               ("XDG_CACHE_HOME", ".cache"), ("XDG_DATA_HOME", ".local/share"),
               ("XDG_RUNTIME_DIR", "runtime"))


def own_folders(root):
    """HOME at `root` and the XDG folders under it, made, the runtime folder private as a
    session's is: a test's game writes nothing into the tester's own."""
    folders = {"HOME": root}
    for variable, folder in OWN_FOLDERS:
        folders[variable] = os.path.join(root, folder)
        os.makedirs(folders[variable], mode=0o700, exist_ok=True)
    return folders


def wait_until(condition, timeout, what, interval=0.02):
    """Returns the first true value of condition(), polled every `interval` seconds until
    timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def settled_value(read, expected, timeout):
    """Reads until the value is `expected` or timeout seconds have passed; the last value."""
    deadline = time.monotonic() + timeout
    while (value := read()) != expected and time.monotonic() <= deadline:
        time.sleep(0.02)
    return value


def _posix_regex_literal(text):
    return re.sub(r"([.\[\]{}()\\*+?^$|])", r"\\\1", text)


def game_caption(game):
    """The caption of the game's window: the version comes from the executable itself."""
    result = subprocess.run([game, "--version"], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=DEFAULT_TIMEOUT)
    words = result.stdout.split()
    if result.returncode != 0 or len(words) != 2 or words[0] != "skarmo":
        raise HarnessError(f"{game} --version says {result.stdout!r} ({result.returncode})")
    return f"Skarmo v{words[1]}"


class Capture:
    """What a window showed at one moment: its size and its pixels as 0xRRGGBB."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[y][x]


class Program:
    """A client of the server; its standard output arrives as lines."""

    def __init__(self, args, env, cwd=None):
        self.args = args
        self._process = subprocess.Popen(
            args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            text=True, bufsize=1)
        self._lines = queue.Queue()
        self.received = []
        threading.Thread(target=self._read, daemon=True).start()

    @property
    def pid(self):
        return self._process.pid

    def _read(self):
        for line in self._process.stdout:
            self._lines.put(line.rstrip("\n"))
        self._lines.put(None)

    @property
    def pid(self):
        return self._process.pid

    def next_line(self, timeout=DEFAULT_TIMEOUT):
        """The next line of output; None once the output has ended."""
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise HarnessError(
                f"no output line within {timeout} s; lines so far: {self.received}") from None
        if line is None:
            self._lines.put(None)
        else:
            self.received.append(line)
        return line

    def lines_until(self, last, timeout=DEFAULT_TIMEOUT):
        """The lines before the line `last`, which is read too."""
        lines = []
        while True:
            line = self.next_line(timeout)
            if line is None:
                raise HarnessError(f"output ended before {last!r}; lines so far: {self.received}")
            if line == last:
                return lines
            lines.append(line)

    def remaining_lines(self, timeout=DEFAULT_TIMEOUT):
        """Every line until the output ends."""
        lines = []
        while (line := self.next_line(timeout)) is not None:
            lines.append(line)
        return lines

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """The exit code."""
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"{self.args[0]} still runs after {timeout} s") from None

    def stop(self):
        if self._process.poll() is None:
            self._process.kill()
        self._process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class XServer:
    """A private Xvfb and the tools that act in it; what runs in it has a home of its own."""

    def __init__(self, width=1600, height=1200, timeout=DEFAULT_TIMEOUT):
        self.timeout = timeout
        self.display = None
        self._home = tempfile.TemporaryDirectory(prefix="skarmo-home-")
        self.home = own_folders(self._home.name)
        self._log = tempfile.TemporaryFile()
        xvfb = shutil.which("Xvfb")
        if xvfb is None:
            raise HarnessError("Xvfb is not installed")
        read_end, write_end = os.pipe()
        try:
            self._process = subprocess.Popen(
                [xvfb, "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=self._log)
        finally:
            os.close(write_end)
        try:
            self.display = ":" + self._read_display_number(read_end)
        except HarnessError:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def _read_display_number(self, read_end):
        deadline = time.monotonic() + self.timeout
        received = b""
        while not received.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            ready, _, _ = select.select([read_end], [], [], max(0.0, remaining))
            chunk = os.read(read_end, 64) if ready else b""
            if not chunk:
                self._log.seek(0)
                log = self._log.read().decode(errors="replace")
                raise HarnessError(f"Xvfb gave no display number; its output:\n{log}")
            received += chunk
        return received.decode().strip()

    def stop(self):
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(self.timeout)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._log.close()
        self._home.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def env(self):
        env = dict(os.environ)
        env.update(self.home)
        env["DISPLAY"] = self.display
        # This server, whatever video driver or Wayland display the caller's session has.
        env["SDL_VIDEODRIVER"] = "x11"
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def launch(self, args, cwd=None, env=None):
        """Runs a client in this server, with `env` over the server's environment."""
        return Program(args, dict(self.env(), **(env or {})), cwd)

    def run(self, *args):
        """Runs an X tool in this server; its standard output."""
        result = subprocess.run(
            args, env=self.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
            timeout=self.timeout)
        if result.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): {result.stderr}")
        return result.stdout

    # --- Windows ---------------------------------------------------------------------------

    def find_window(self, caption):
        """The id of the one window whose caption is exactly `caption`, once it exists."""
        pattern = "^" + _posix_regex_literal(caption) + "$"
        try:
            found = self.run("xdotool", "search", "--sync", "--name", pattern).split()
        except subprocess.TimeoutExpired:
            raise HarnessError(f"no window {caption!r} within {self.timeout} s") from None
        if len(found) != 1:
            raise HarnessError(f"{len(found)} windows are called {caption!r}")
        return int(found[0])

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", str(window))

    def window_size(self, window):
        info = self.run("xwininfo", "-id", str(window))
        width = re.search(r"^\s*Width:\s*(\d+)", info, re.M)
        height = re.search(r"^\s*Height:\s*(\d+)", info, re.M)
        return int(width.group(1)), int(height.group(1))

    def move(self, window, x, y):
        self.run("xdotool", "windowmove", "--sync", str(window), str(x), str(y))

    def resize(self, window, width, height):
        self.run("xdotool", "windowsize", "--sync", str(window), str(width), str(height))

    def request_close(self, window):
        """What a window manager sends for the close button: WM_DELETE_WINDOW."""
        connection = xdisplay.Display(self.display)
        try:
            target = connection.create_resource_object("window", window)
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            message = protocol.event.ClientMessage(
                window=target, client_type=protocols,
                data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            target.send_event(message, event_mask=X.NoEventMask)
            connection.sync()
        finally:
            connection.close()

    def _image(self, window):
        """The window's pixels as (bytes, stride, width, height), read in one request."""
        connection = xdisplay.Display(self.display)
        try:
            target = connection.create_resource_object("window", window)
            geometry = target.get_geometry()
            image = target.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap,
                                     0xFFFFFFFF)
        finally:
            connection.close()
        return image.data, len(image.data) // geometry.height, geometry.width, geometry.height

    def pixels(self, window):
        """The window's pixels as a function (x, y) -> 0xRRGGBB. The window must lie wholly on
        the screen."""
        data, stride, _, _ = self._image(window)

        def pixel(x, y):
            at = y * stride + x * 4
            blue, green, red = data[at], data[at + 1], data[at + 2]
            return red << 16 | green << 8 | blue

        return pixel

    def capture(self, window):
        """Every pixel the window shows now, read in one request."""
        data, stride, width, height = self._image(window)
        rows = []
        for y in range(height):
            words = array("I", data[y * stride:y * stride + width * 4])
            if words.itemsize != 4:
                raise HarnessError("this Python has no 32-bit array items")
            rows.append([word & 0xFFFFFF for word in words])
        return Capture(width, height, rows)

    def _property(self, window, name, kind):
        connection = xdisplay.Display(self.display)
        try:
            target = connection.create_resource_object("window", window)
            value = target.get_full_property(connection.intern_atom(name), kind)
            return None if value is None else list(value.value)
        finally:
            connection.close()

    def icon(self, window):
        """The window's _NET_WM_ICON: a list of (width, height, pixels 0xAARRGGBB)."""
        words = self._property(window, "_NET_WM_ICON", X.AnyPropertyType) or []
        icons = []
        while len(words) >= 2:
            width, height = words[0], words[1]
            icons.append((width, height, words[2:2 + width * height]))
            words = words[2 + width * height:]
        return icons

    def minimum_size(self, window):
        """The minimum size the window asks its window manager for, or None."""
        connection = xdisplay.Display(self.display)
        try:
            target = connection.create_resource_object("window", window)
            hints = target.get_wm_normal_hints()
        finally:
            connection.close()
        if hints is None or not hints.flags & 0x10:  # PMinSize
            return None
        return hints.min_width, hints.min_height

    def window_states(self, window):
        """The names of the window's _NET_WM_STATE atoms, as the window manager keeps them."""
        atoms = self._property(window, "_NET_WM_STATE", X.AnyPropertyType) or []
        connection = xdisplay.Display(self.display)
        try:
            return {connection.get_atom_name(atom) for atom in atoms}
        finally:
            connection.close()

    def start_window_manager(self, args, home):
        """Runs a window manager, its settings and caches under `home`, and returns once it
        has taken over the screen."""
        env = self.env()
        env["HOME"] = home
        for variable, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_CACHE_HOME", ".cache"),
                                 ("XDG_DATA_HOME", ".local/share")):
            env[variable] = os.path.join(home, folder)
        program = Program(args, env)

        def managed():
            connection = xdisplay.Display(self.display)
            try:
                root = connection.screen().root
                check = root.get_full_property(
                    connection.intern_atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
                return check is not None
            finally:
                connection.close()

        try:
            wait_until(managed, self.timeout, f"{args[0]} to manage the screen")
        except HarnessError:
            program.stop()
            raise
        return program

    # --- Keyboard --------------------------------------------------------------------------

    def key(self, *names):
        """Presses and releases each key, by keysym name or by keycode (a number of 2 or
        more digits), into the focused window."""
        self.run("xdotool", "key", *names)

    def keycode(self, keysym):
        """The keycode whose keysyms include `keysym`, e.g. "KP_8"."""
        for line in self.run("xmodmap", "-pk").splitlines():
            fields = line.split()
            if fields and fields[0].isdigit() and f"({keysym})" in fields:
                return int(fields[0])
        raise HarnessError(f"no keycode has the keysym {keysym}")

    def bind_spare_keycode(self, keysym):
        """Binds `keysym` to a keycode that has none and returns it, for characters that the
        keyboard map lacks."""
        for line in self.run("xmodmap", "-pk").splitlines():
            fields = line.split()
            if len(fields) == 1 and fields[0].isdigit() and int(fields[0]) >= 100:
                code = int(fields[0])
                self.run("xmodmap", "-e", f"keycode {code} = {keysym}")
                return code
        raise HarnessError("no spare keycode")

    def num_lock(self):
        state = re.search(r"Num Lock:\s+(on|off)", self.run("xset", "q"))
        return state.group(1) == "on"

    def set_num_lock(self, on):
        """Toggles NumLock with a real key press when it is not already as wanted."""
        if self.num_lock() != on:
            self.key("Num_Lock")
            wait_until(lambda: self.num_lock() == on, self.timeout,
                       f"NumLock {'on' if on else 'off'}")
