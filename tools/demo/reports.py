"""Writes the report part of the demo installation: the output folders
zostavy, faxy and mzdy, and the report templates from data/ (UTF-8) in
code page 852 with CR LF line ends: the installation plan zostava.frm and
the financial report kumul.frm with its cumulation kumul.kum.

Usage: reports.py DATA_DIR TARGET_DIR
"""
import os
import sys

TEMPLATES = ("zostava.frm", "kumul.frm", "kumul.kum")
FOLDERS = ("zostavy", "faxy", "mzdy")


def main():
    data, target = sys.argv[1], sys.argv[2]
    for folder in FOLDERS:
        os.makedirs(os.path.join(target, folder), exist_ok=True)
    for name in TEMPLATES:
        with open(os.path.join(data, name), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(target, name), "w", encoding="cp852", newline="\r\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
