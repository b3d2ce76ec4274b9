"""The orders table of the FAX tests, made and read with Debian's dBASE modules.

  fax_orders_table.py make DIR    writes DIR/zakazky.dbf from the lines on
                                  standard input, one order a line:
                                  S|SYMC|FAX|ZMAZ|ZALUZIA (FAX may be blank)
  fax_orders_table.py dump DIR    prints one line per order: S|SYMC|FAX as stored
  fax_orders_table.py set DIR KEY VALUE
                                  sets a numeric setting of DIR/option.dbf
"""
import sys


def make(folder):
    import dbf
    table = dbf.Table(folder + '/zakazky.dbf',
                      'S C(1); SYMC C(5); FAX N(5,0); ZMAZ C(1); ZALUZIA N(7,0)',
                      dbf_type='db3', codepage='cp852')
    table.open(dbf.READ_WRITE)
    for line in sys.stdin.read().splitlines():
        s, symc, fax, zmaz, chain = line.split('|')
        table.append((s, symc, int(fax) if fax.strip() else None, zmaz, int(chain)))
    table.close()


def dump(folder):
    import dbfread
    table = dbfread.DBF(folder + '/zakazky.dbf', encoding='cp852', raw=True)
    for record in table:
        print('|'.join(record[name].decode('cp852') for name in ('S', 'SYMC', 'FAX')))


def set_option(folder, key, value):
    import dbf
    table = dbf.Table(folder + '/option.dbf')
    table.open(dbf.READ_WRITE)
    dbf.write(table[0], **{key.lower(): int(value)})
    table.close()


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'dump':
        dump(sys.argv[2])
    else:
        set_option(sys.argv[2], sys.argv[3], sys.argv[4])
