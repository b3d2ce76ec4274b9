"""Runs the program inside xterm on a pty of its own, as a person would:
everything it writes goes on to xterm unchanged, and the keys of each step
are typed (as xterm sends them) once the screen shows the step's cue. A
step that wants a picture asks for it on the control FIFO after its keys
and waits for the test's answer (the test takes pictures until xterm shows
what it should). After the program ends it paints a sample in the
terminal's own blue (ANSI 4) for the last picture.

Usage: xterm_driver.py PROGRAM WORKDIR TO_TEST FROM_TEST
"""
import fcntl
import os
import pty
import struct
import sys
import termios
import threading

program, workdir, to_test, from_test = sys.argv[1:5]
program = os.path.abspath(program)

F2, F6, ESC, TAB = b"\x1b[12~", b"\x1b[17~", b"\x1b", b"\t"
MAIN_MENU = "F7-Disk_op".encode()
# (cue on the screen or None, keys to type then, picture to take after them)
STEPS = [
    (MAIN_MENU, F2, "register"),
    (None, TAB, "blinds"),
    (None, ESC, "register"),  # back from the blinds window
    (None, ESC, None),
    (MAIN_MENU, F6, "settings"),
    (None, ESC, None),
    (MAIN_MENU, ESC, None),
    ("Skon".encode(), b"a", None),
]


def picture(name):
    with open(to_test, "w") as out:
        out.write(name + "\n")
    with open(from_test) as answer:
        answer.readline()


pid, fd = pty.fork()
if pid == 0:
    os.chdir(workdir)
    os.execv(program, [program])

# The program's pty gets xterm's size (80 x 25 where there is no terminal).
try:
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
except OSError:
    size = struct.pack("HHHH", 25, 80, 0, 0)
fcntl.ioctl(fd, termios.TIOCSWINSZ, size)

# What the program wrote since the last cue, kept by the thread that passes
# it on to xterm, so that xterm gets everything while a picture is taken.
seen = bytearray()
changed = threading.Condition()
ended = False


def pass_on():
    global ended
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            data = b""  # the program's side closed: it ended
        with changed:
            if not data:
                ended = True
                changed.notify_all()
                return
            os.write(1, data)
            seen.extend(data)
            changed.notify_all()


threading.Thread(target=pass_on, daemon=True).start()
for cue, keys, name in STEPS:
    if cue:
        with changed:
            if not changed.wait_for(lambda: cue in seen or ended, timeout=60) or cue not in seen:
                sys.exit("the screen never showed " + cue.decode())
            del seen[: seen.index(cue) + len(cue)]
    os.write(fd, keys)
    if name:
        picture(name)
with changed:
    changed.wait_for(lambda: ended, timeout=60)
os.waitpid(pid, 0)
os.write(1, b"\r\n\x1b[44m" + b" " * 40 + b"\x1b[0m\r\n")
picture("after")
