#!/usr/bin/python3
"""Prints each skipped test of a CTest JUnit file with the reason it gave.

Usage: skipped.py JUNIT.xml
A GoogleTest skip gives its reason on the lines after "...: Skipped"; a
script that exits with the skip code gives it as its output.
"""
import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = [line.strip() for line in (output or "").splitlines()]
    for at, line in enumerate(lines):
        if line.endswith(": Skipped"):
            said = []
            for next_line in lines[at + 1:]:
                if not next_line or next_line.startswith("[  SKIPPED ]"):
                    break
                said.append(next_line)
            return " ".join(said) or "(no reason given)"
    said = [line for line in lines if line and not line.startswith("[")]
    return said[-1] if said else "(no reason given)"


def main():
    cases = ElementTree.parse(sys.argv[1]).getroot().iter("testcase")
    skipped = [(case.get("name"), reason(case.findtext("system-out"))) for case in cases
               if case.find("skipped") is not None]
    print(f"{len(skipped)} tests skipped" + (":" if skipped else ""))
    for name, why in skipped:
        print(f"  {name}: {why}")


if __name__ == "__main__":
    main()
