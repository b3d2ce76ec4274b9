"""The programs as a user meets them on the command line, each run on a
terminal of its own (a pty of 80 x 25): --help, --version, a folder to work
in, and the mistakes, with their messages and exit codes.
usage: command_line_test.py TOOLS_DIR SOURCE_DIR VERSION"""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

TOOLS, SOURCE, VERSION = sys.argv[1:4]
PROGRAMS = ["lamelio", "lamelio-check", "lamelio-headless"]
MISSING = "/nonexistent/firma"


class Terminal:
    """A program on a pty: what it writes, keys typed after a text shows."""

    def __init__(self, argv, cwd):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                                        start_new_session=True)
        os.close(slave)
        self.output = b""

    def read_until(self, text, timeout=60):
        """Reads until text shows (True) or the program ends (False)."""
        while text.encode() not in self.output:
            ready, _, _ = select.select([self.master], [], [], timeout)
            if not ready:
                raise AssertionError("no %r within %d s; so far: %r" % (text, timeout, self.output[-2000:]))
            try:
                chunk = os.read(self.master, 65536)
            except OSError:  # EIO: the program has ended and the pty is closed
                chunk = b""
            if not chunk:
                return False
            self.output += chunk
        return True

    def type(self, keys):
        os.write(self.master, keys.encode())

    def end(self):
        self.read_until("\0never shown\0")
        code = self.process.wait(timeout=60)
        os.close(self.master)
        return code, self.output.decode("utf-8", "replace")


def run(argv, cwd="/"):
    return Terminal(argv, cwd).end()


class Answers(unittest.TestCase):
    def test_help_and_version_answer_on_any_terminal(self):
        for name in PROGRAMS:
            program = os.path.join(TOOLS, name)
            for option in ["--help", "-h"]:
                code, text = run([program, option])
                self.assertEqual(code, 0, name + " " + option)
                self.assertTrue(text.startswith("usage: " + name + " "), text)
                self.assertIn("--version", text)
            for option in ["--version", "-V"]:
                self.assertEqual(run([program, option]), (0, "%s %s\r\n" % (name, VERSION)))

    def test_an_answer_that_cannot_be_written_is_no_success(self):
        for name in PROGRAMS:
            for option in ["--help", "--version"]:
                with open("/dev/full", "wb") as full:
                    done = subprocess.run([os.path.join(TOOLS, name), option], stdout=full, stderr=subprocess.PIPE)
                # lamelio-check keeps 1 for findings.
                self.assertEqual(done.returncode, 2 if name == "lamelio-check" else 1, name + " " + option)
                self.assertEqual(done.stderr.decode(), "%s: standard output: %s\n" % (name, os.strerror(28)))

    def test_mistakes_give_the_usage_line_and_code_2(self):
        cases = [
            (["--bogus"], "unknown option --bogus"),
            (["-x", "."], "unknown option -x"),
            ([".", "."], "one folder only"),
        ]
        for name in PROGRAMS:
            for arguments, message in cases:
                code, text = run([os.path.join(TOOLS, name)] + arguments)
                self.assertEqual(code, 2, (name, arguments, text))
                self.assertIn(name + ": " + message, text)
                self.assertIn("usage: " + name + " ", text)
        code, text = run([os.path.join(TOOLS, "lamelio-check")])
        self.assertEqual(code, 2, text)
        self.assertIn("no folder given", text)

    def test_a_folder_that_cannot_be_used_is_named_with_its_cause(self):
        with tempfile.TemporaryDirectory() as scratch:
            a_file = os.path.join(scratch, "zakazky.dbf")
            open(a_file, "w").close()
            cases = [(MISSING, "No such file or directory"), (a_file, "Not a directory")]
            for folder, cause in cases:
                for name in ["lamelio", "lamelio-headless"]:
                    code, text = run([os.path.join(TOOLS, name), folder])
                    self.assertEqual(code, 1, (name, folder, text))
                    self.assertIn("%s: %s: %s" % (name, folder, cause), text)
                code, text = run([os.path.join(TOOLS, "lamelio-headless"), "--dir", folder])
                self.assertEqual(code, 1, text)
                # The check's own code for a folder it cannot read is 2.
                code, text = run([os.path.join(TOOLS, "lamelio-check"), folder])
                self.assertEqual(code, 2, text)
                self.assertIn(folder, text)

    def test_without_a_terminal_the_program_says_so(self):
        result = subprocess.run([os.path.join(TOOLS, "lamelio"), "."], cwd="/tmp", stdin=subprocess.DEVNULL,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("must be a terminal", result.stderr)


class Folder(unittest.TestCase):
    """The demo made anywhere, then each program on it from another folder."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.demo = os.path.join(cls.scratch, "firma s medzerou")
        code, text = run([os.path.join(SOURCE, "tools", "make-demo.sh"), cls.demo])
        assert code == 0, text

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_lamelio_folder_starts_in_the_folder_and_ends_on_esc(self):
        # Started in / (no tables there), the program shows the demo's menu.
        terminal = Terminal([os.path.join(TOOLS, "lamelio"), self.demo], cwd="/")
        self.assertTrue(terminal.read_until("F1-Help"))
        terminal.type("\x1b")
        if terminal.read_until("program A/.."):
            terminal.type("a")
        code, text = terminal.end()
        self.assertEqual(code, 0, text)
        self.assertIn("Lamelio 4.1", text)  # the exit banner
        self.assertNotIn("nejestvuje", text)

    def test_lamelio_refuses_a_folder_without_its_settings(self):
        # A firm's folder set before its files were copied there: said, and 1,
        # so that the launcher's window stays open to show it.
        with tempfile.TemporaryDirectory() as empty:
            code, text = run([os.path.join(TOOLS, "lamelio"), empty])
            self.assertEqual(code, 1, text)
            self.assertIn("lamelio: %s: " % empty, text)
            self.assertIn("option.dbf", text)
        # Moved from DOS in capitals, it is a firm's folder all the same.
        dos = os.path.join(self.scratch, "dos")
        shutil.copytree(self.demo, dos)
        os.rename(os.path.join(dos, "option.dbf"), os.path.join(dos, "OPTION.DBF"))
        terminal = Terminal([os.path.join(TOOLS, "lamelio"), dos], cwd="/")
        self.assertTrue(terminal.read_until("F1-Help"))
        terminal.type("\x1b")
        if terminal.read_until("program A/.."):
            terminal.type("a")
        self.assertEqual(terminal.end()[0], 0)

    def test_check_and_headless_take_the_folder(self):
        code, text = run([os.path.join(TOOLS, "lamelio-check"), self.demo])
        self.assertEqual(code, 0, text)
        self.assertIn("Inštalácia je v poriadku.", text)
        # A verdict that does not reach its reader is none.
        with open("/dev/full", "wb") as full:
            done = subprocess.run([os.path.join(TOOLS, "lamelio-check"), self.demo], stdout=full,
                                  stderr=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stderr.decode()),
                         (2, "lamelio-check: standard output: %s\n" % os.strerror(28)))
        code, text = run([os.path.join(TOOLS, "lamelio-headless"), self.demo, "--keys", "Esc \"a\"",
                          "--screen", "screen.txt"])
        self.assertEqual(code, 0, text)
        self.assertTrue(os.path.exists(os.path.join(self.demo, "screen.txt")))

    def test_demo_builder_mistakes(self):
        builder = os.path.join(SOURCE, "tools", "make-demo.sh")
        self.assertEqual(run([builder])[0], 2)
        self.assertEqual(run([builder, "--bogus"])[0], 2)
        code, text = run([builder, "--help"])
        self.assertEqual(code, 0)
        self.assertTrue(text.startswith("usage: lamelio-demo FOLDER"), text)

    def test_demo_builder_leaves_a_firms_tables_alone(self):
        # A firm's folder named by mistake, also one moved from DOS in capitals.
        builder = os.path.join(SOURCE, "tools", "make-demo.sh")
        for table in ["zakazky.dbf", "ZAKAZKY.DBF", "zaluzie.dat", "Zaluzie.Dat"]:
            with self.subTest(table=table):
                firm = tempfile.mkdtemp(dir=self.scratch)
                with open(os.path.join(firm, table), "wb") as f:
                    f.write(b"the firm's own orders")
                code, text = run([builder, firm])
                self.assertEqual(code, 1, text)
                self.assertIn(firm, text)
                self.assertEqual(os.listdir(firm), [table])
                with open(os.path.join(firm, table), "rb") as f:
                    self.assertEqual(f.read(), b"the firm's own orders")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
