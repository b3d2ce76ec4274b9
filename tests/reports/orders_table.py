"""Makes an orders table for the report tests with Debian's python3-dbf.

  orders_table.py FILE FIELDS < RECORDS

FIELDS is python3-dbf's field list ("CENA N(10,2); NAKUP D; ..."). Each line
of RECORDS (UTF-8) is one record, its values separated by '|': dates as
YYYYMMDD or empty for a blank date, numbers as written or empty for none.
"""
import datetime
import sys

import dbf


def value(kind, text):
    if kind == ord('D'):
        return datetime.date(int(text[:4]), int(text[4:6]), int(text[6:8])) if text else None
    if kind == ord('N'):
        return float(text) if text else None
    return text


def main():
    path, fields = sys.argv[1], sys.argv[2]
    table = dbf.Table(path, fields, dbf_type='db3', codepage='cp852')
    table.open(dbf.READ_WRITE)
    kinds = [table.field_info(name)[0] for name in table.field_names]
    for line in sys.stdin.read().splitlines():
        texts = line.split('|')
        table.append(tuple(value(k, t) for k, t in zip(kinds, texts)))
    table.close()


if __name__ == '__main__':
    main()
