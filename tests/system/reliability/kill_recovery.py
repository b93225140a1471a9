#!/usr/bin/env python3
"""Unsaved text survives the editor being killed, with real input.

On a virtual display of its own (Xvfb), the real program is started on an
empty file and typed into with xdotool, one key at a time at a typist's
uneven pace. At a random moment it is killed with SIGKILL. It is started
again on the same file, the "Recover Unsaved Text" requester is answered with
Recover (Return) and the text is saved (Ctrl+S). The file must then hold a
beginning of what was typed that includes every key sent more than one
second before the kill. A last round types, quits with Ctrl+Q (no question)
and recovers the whole text the same way.

    tests/system/reliability/kill_recovery.py [--kills N] [--binary PATH]

CI runs a few kills; run it with --kills 100 for the full figure. Prints one
line per round and a summary; exits 1 when any round fails.
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

LETTERS = "abcdefghijklmnopqrstuvwxyz     "


def start_display():
    # -noreset: an X server resets when its last client leaves (here, the
    # killed program) and refuses a client that connects meanwhile.
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-noreset", "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while True:
        c = os.read(read_fd, 1)
        if not c or c == b"\n":
            break
        number += c
    os.close(read_fd)
    if not number:
        raise SystemExit("Xvfb did not start")
    return xvfb, ":" + number.decode()


class Session:
    def __init__(self, binary, display, folder):
        self.binary = binary
        self.display = display
        self.folder = folder
        self.env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(folder, "config"),
                        XDG_STATE_HOME=os.path.join(folder, "state"))
        self.env.pop("WAYLAND_DISPLAY", None)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout.strip()

    def find_window(self, pattern, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ids = self.xdotool("search", "--onlyvisible", "--name", pattern)
            if ids:
                return ids.split("\n")[0]
            time.sleep(0.05)
        return None

    def start(self, path):
        log_path = os.path.join(self.folder, "log.txt")
        for attempt in range(3):
            with open(log_path, "a") as log:
                app = subprocess.Popen([self.binary, path], env=self.env, stdout=log, stderr=log)
            window = self.find_window("^Scrivlet - .*note[.]md$", 60)
            if window:
                return app, window
            # A start that never showed its window (a busy machine): once
            # more, and say so; its text stays in the journal for the next.
            app.kill()
            app.wait()
            print("  the main window did not show up (attempt %d); log:\n%s"
                  % (attempt + 1, open(log_path, errors="replace").read()[-2000:]), flush=True)
        raise SystemExit("the main window never showed up")

    def focus_editor(self, window):
        self.xdotool("windowfocus", "--sync", window)
        geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", window).split("\n") if "=" in line)
        self.xdotool("mousemove", "--window", window, str(int(geometry.get("WIDTH", 800)) // 3),
                     str(int(geometry.get("HEIGHT", 600)) // 2), "click", "1")
        time.sleep(0.2)

    def recover_and_save(self, path, app, window, expect_offer):
        """Answers the offer with Recover and saves; returns the file's text."""
        before = open(path, "rb").read()
        requester = self.find_window("^Recover Unsaved Text$", 10 if expect_offer else 3)
        if requester:
            self.xdotool("windowfocus", "--sync", requester)
            self.xdotool("key", "Return")
            time.sleep(0.3)
            # No window manager gives the main window the keyboard back.
            self.xdotool("windowfocus", "--sync", window)
            self.xdotool("key", "ctrl+s")
            end = time.monotonic() + 10
            while time.monotonic() < end and open(path, "rb").read() == before:
                time.sleep(0.05)
        text = open(path, "rb").read()
        app.send_signal(signal.SIGTERM)
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()
        return text.decode("latin-1"), requester is not None

    def type_keys(self, window, rng, stop_at):
        """Types until `stop_at` (monotonic); returns (text, send times)."""
        text, times = "", []
        while time.monotonic() < stop_at:
            c = rng.choice(LETTERS) if rng.random() > 0.04 else "\n"
            key = "Return" if c == "\n" else ("space" if c == " " else c)
            self.xdotool("key", key)
            text += c
            times.append(time.monotonic())
            time.sleep(rng.uniform(0.01, 0.09))
        return text, times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kills", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "../../../build/src/scriv/scrivlet"))
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("kill_recovery: %s is needed; skipped" % tool)
            return 0
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    xvfb, display = start_display()
    failures = 0
    lost_seconds = []
    try:
        with tempfile.TemporaryDirectory(prefix="scrivlet-kill-") as folder:
            session = Session(os.path.abspath(args.binary), display, folder)
            path = os.path.join(folder, "note.md")
            for round_number in range(1, args.kills + 1):
                shutil.rmtree(os.path.join(folder, "state"), ignore_errors=True)
                open(path, "wb").close()
                app, window = session.start(path)
                session.focus_editor(window)
                started = time.monotonic()
                text, times = session.type_keys(window, rng, started + rng.uniform(0.5, 4.0))
                app.send_signal(signal.SIGKILL)
                killed = time.monotonic()
                app.wait()
                app, window = session.start(path)
                must_have = len([t for t in times if t <= killed - 1.0])
                recovered, offered = session.recover_and_save(path, app, window, must_have > 0)
                ok = text.startswith(recovered) and len(recovered) >= must_have
                # How much typing before the kill is missing, in seconds.
                lost = killed - times[len(recovered)] if len(recovered) < len(times) else 0.0
                lost_seconds.append(lost)
                failures += 0 if ok else 1
                print("kill %3d: typed %4d, sent before kill-1s %4d, recovered %4d (offered: %s), lost %.2f s: %s"
                      % (round_number, len(text), must_have, len(recovered), "yes" if offered else "no", lost,
                         "ok" if ok else "FAILED"), flush=True)
                if not ok:
                    print("  typed:     %r\n  recovered: %r" % (text, recovered))

            # Quit with unsaved text: everything typed comes back.
            shutil.rmtree(os.path.join(folder, "state"), ignore_errors=True)
            open(path, "wb").close()
            app, window = session.start(path)
            session.focus_editor(window)
            text, _ = session.type_keys(window, rng, time.monotonic() + 1.5)
            time.sleep(0.2)
            session.xdotool("key", "ctrl+q")
            app.wait(20)
            app, window = session.start(path)
            recovered, offered = session.recover_and_save(path, app, window, True)
            ok = recovered == text
            failures += 0 if ok else 1
            print("quit: typed %d, recovered %d (offered: %s): %s" % (len(text), len(recovered), "yes" if offered else "no",
                                                                         "ok" if ok else "FAILED"))
    finally:
        xvfb.terminate()
        xvfb.wait()
    if lost_seconds:
        print("summary: %d kills (seed %d), %d failed; typing lost before the kill: longest %.2f s, median %.2f s"
              % (args.kills, seed, failures, max(lost_seconds), sorted(lost_seconds)[len(lost_seconds) // 2]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
