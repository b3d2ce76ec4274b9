"""The orders table in LibreOffice Calc, as docs/installation.md tells it:
read with --infilter="dBase:25" it shows the letters of code page 852 (and
without it code page 850's), and written back by Calc it is still a table
the program uses, its values kept (a blank number becomes 0).
usage: libreoffice_test.py SOURCE_DIR TOOLS_DIR; exit code 77 without soffice."""
import csv
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, TOOLS = sys.argv[1:3]
SOFFICE = shutil.which("soffice")
CSV_UTF8 = "csv:Text - txt - csv (StarCalc):44,34,76"


def blank_to_zero(value):
    return 0 if value is None else value


class Calc(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp()
        cls.demo = os.path.join(cls.scratch, "demo")
        subprocess.run([os.path.join(SOURCE, "tools", "make-demo.sh"), cls.demo], check=True,
                       stdout=subprocess.DEVNULL)
        cls.table = os.path.join(cls.demo, "zakazky.dbf")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def convert(self, to, out, infilter=None):
        """soffice --convert-to, with a profile of its own; the file made."""
        argv = [SOFFICE, "-env:UserInstallation=file://" + os.path.join(self.scratch, "profile"), "--headless"]
        if infilter:
            argv.append("--infilter=" + infilter)
        argv += ["--convert-to", to, "--outdir", os.path.join(self.scratch, out), self.table]
        run = subprocess.run(argv, capture_output=True, text=True, timeout=240)
        made = glob.glob(os.path.join(self.scratch, out, "zakazky.*"))
        self.assertEqual(len(made), 1, run.stdout + run.stderr)
        return made[0]

    def csv_rows(self, infilter):
        with open(self.convert(CSV_UTF8, "csv-" + str(infilter), infilter), encoding="utf-8") as f:
            return list(csv.reader(f))

    def test_the_filter_option_gives_code_page_852(self):
        import dbfread
        orders = list(dbfread.DBF(self.table, encoding="cp852"))
        rows = self.csv_rows("dBase:25")
        names = [row[rows[0].index(next(h for h in rows[0] if h.startswith("MENO,")))] for row in rows[1:]]
        self.assertEqual(names, [o["MENO"].rstrip() for o in orders])
        self.assertTrue(any("Ž" in n or "š" in n for n in names), names)
        # Without it Calc reads code page 850: "Žilina" becomes "ªilina".
        text = "\n".join(",".join(row) for row in self.csv_rows(None))
        self.assertIn("ªilina", text)
        self.assertNotIn("Žilina", text)

    def test_a_table_written_by_calc_is_one_the_program_uses(self):
        import dbfread
        written = self.convert("dbf:dBase:25", "dbf", "dBase:25")
        before = dbfread.DBF(self.table, encoding="cp852")
        after = dbfread.DBF(written, encoding="cp852")
        self.assertEqual([(f.name, f.type, f.length, f.decimal_count) for f in after.fields],
                         [(f.name, f.type, f.length, f.decimal_count) for f in before.fields])
        for old, new in zip(list(before), list(after), strict=True):
            for name, value in old.items():
                if isinstance(value, str):
                    self.assertEqual(new[name], value, name)
                else:
                    self.assertEqual(new[name], blank_to_zero(value), name)
        copy = os.path.join(self.scratch, "written")
        shutil.copytree(self.demo, copy)
        shutil.copy(written, os.path.join(copy, "zakazky.dbf"))
        check = subprocess.run([os.path.join(TOOLS, "lamelio-check"), copy], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)
        self.assertIn("Inštalácia je v poriadku.", check.stdout)


if __name__ == "__main__":
    if not SOFFICE:
        print("LibreOffice (soffice) is not installed: not run")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
