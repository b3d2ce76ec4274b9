"""Makes and reads dBASE III tables with Debian's independent dBASE modules.

  dbf_tool.py make DIR   writes people.dbf (with a memo file) into DIR
  dbf_tool.py dump FILE  prints the header's record count and the records
                         found, then one line per record: the fields
                         separated by '|'
"""
import datetime
import sys


def make(folder):
    import dbf
    table = dbf.Table(folder + '/people.dbf',
                      'NAME C(20); PRICE N(10,2); WHEN D; OK L; NOTE M',
                      dbf_type='db3', codepage='cp852')
    table.open(dbf.READ_WRITE)
    table.append(('Žalúzia Okno', 12.5, datetime.date(2024, 5, 6), True, 'memo text'))
    table.append(('Dvere', 3, None, False, ''))
    table.append(('Tretí', 1234567.25, datetime.date(1999, 12, 31), None, 'another memo'))
    table.close()


def dump(path):
    import dbfread
    table = dbfread.DBF(path, encoding='cp852', char_decode_errors='strict')
    print(table.header.numrecords, len(table))
    for record in table:
        print('|'.join('' if v is None else str(v) for v in record.values()))


if __name__ == '__main__':
    {'make': make, 'dump': dump}[sys.argv[1]](sys.argv[2])
