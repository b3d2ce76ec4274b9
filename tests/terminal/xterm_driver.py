"""Runs the program inside xterm on a pty of its own, as a person would:
everything it writes goes on to xterm unchanged, and the keys of each step
are typed (as xterm sends them) once the screen shows the step's cue. At a
step that wants a picture it says so on the control FIFO and waits for the
test's answer. After the program ends it paints a sample in the terminal's
own blue (ANSI 4) for the last picture.

Usage: xterm_driver.py PROGRAM WORKDIR TO_TEST FROM_TEST
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios

program, workdir, to_test, from_test = sys.argv[1:5]
program = os.path.abspath(program)

F6, ESC = b"\x1b[17~", b"\x1b"
# (cue on the screen, picture to take, keys to type then)
STEPS = [
    ("F7-Disk_op".encode(), None, F6),
    ("CRTL[znak]-Polozka".encode(), "settings", ESC),  # the frame's foot, drawn after its head
    ("F7-Disk_op".encode(), None, ESC),
    ("Skon".encode(), None, b"a"),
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

seen = b""
step = 0
while True:
    ready, _, _ = select.select([fd], [], [], 60)
    if not ready:
        sys.exit("the program wrote nothing for a minute")
    try:
        data = os.read(fd, 65536)
    except OSError:
        break  # the program's side closed: it ended
    if not data:
        break
    os.write(1, data)
    seen += data
    while step < len(STEPS) and STEPS[step][0] in seen:
        cue, name, keys = STEPS[step]
        seen = seen[seen.index(cue) + len(cue):]
        if name:
            picture(name)
        os.write(fd, keys)
        step += 1
os.waitpid(pid, 0)
os.write(1, b"\r\n\x1b[44m" + b" " * 40 + b"\x1b[0m\r\n")
picture("after")
