"""Makes and reads orders tables with Debian's independent dBASE modules.

  orders_tool.py make DIR WIDTH FILE   writes DIR/zakazky.dbf: one order per
                                       line of FILE, its chain start in
                                       ZALUZIA N(WIDTH); CISLO and POR_CIS
                                       number them; the other fields an
                                       orders table must have are blank
  orders_tool.py dump FILE             prints each record's ZALUZIA value
"""
import sys


def make(folder, width, values_file):
    import dbf
    with open(values_file) as f:
        values = [int(line) for line in f if line.strip()]
    table = dbf.Table(folder + '/zakazky.dbf',
                      'POR_CIS N(5,0); ZMAZ C(1); S C(1); SYMC C(5); CISLO N(5,0); MENO C(12); '
                      'ZALUZIA N(%d,0); FAX N(5,0)' % int(width),
                      dbf_type='db3', codepage='cp852')
    table.open(dbf.READ_WRITE)
    for number, first in enumerate(values, 1):
        table.append((number, ' ', ' ', '     ', number, 'Zákazka %d' % number, first, 0))
    table.close()


def dump(path):
    import dbfread
    for record in dbfread.DBF(path, encoding='cp852'):
        print(record['ZALUZIA'])


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(*sys.argv[2:5])
    else:
        dump(sys.argv[2])
