"""Builds the settings table option.dbf and its form option.frm of the demo
installation from data/option.schema and data/option.frm (UTF-8).

Usage: option.py DATA_DIR TARGET_DIR
"""
import os
import sys

import dbf


def read_schema(path):
    """(name, type, length, decimals, value) per field, in table order."""
    fields = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split(None, 4)
            name, ftype, length, decimals = parts[0], parts[1], int(parts[2]), int(parts[3])
            value = parts[4] if len(parts) > 4 else ""
            fields.append((name, ftype, length, decimals, value))
    return fields


def field_definition(name, ftype, length, decimals):
    if ftype == "N":
        return "%s N(%d,%d)" % (name, length, decimals)
    return "%s C(%d)" % (name, length)


def build_table(fields, path):
    definitions = "; ".join(field_definition(*f[:4]) for f in fields)
    table = dbf.Table(path, definitions, dbf_type="db3", codepage="cp852")
    table.open(dbf.READ_WRITE)
    record = {}
    for name, ftype, _length, decimals, value in fields:
        if ftype == "N":
            record[name.lower()] = float(value) if decimals else int(value or 0)
        else:
            record[name.lower()] = value
    table.append(record)
    table.close()


def main():
    data, target = sys.argv[1], sys.argv[2]
    fields = read_schema(os.path.join(data, "option.schema"))
    table_path = os.path.join(target, "option.dbf")
    if os.path.exists(table_path):
        os.remove(table_path)
    build_table(fields, table_path)
    with open(os.path.join(data, "option.frm"), encoding="utf-8") as f:
        form = f.read()
    with open(os.path.join(target, "option.frm"), "w", encoding="cp852", newline="\r\n") as f:
        f.write(form)


if __name__ == "__main__":
    main()
