"""The orders of the demo installation: the orders table (named by ZALU_FOR of
data/option.schema) with its form template and the field-order file (named by
PORADIE), the blinds file zaluzie.dat and the FAX counter fax.dat.

usage: orders.py DATA DIR

Sources (UTF-8): data/orders.schema (the table's fields), data/orders.txt (the
orders), data/orders.frm (the form), data/orders.order (the field order). The
values the order register computes (people's and places' names, deadline,
balance, costs) are computed here by the same rules, so that the demo shows
them as the register would leave them. The form is checked: its fields exist,
fit the 78 x 22 window beside the blinds window, and every label has one hot
key of its own.
"""

import datetime
import math
import os
import struct
import sys

import dbf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import codelists  # noqa: E402  (the readers of the code lists and places)
import option  # noqa: E402  (the reader of the settings schema)

DAYS_BEFORE_MONTH = [0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334]
BLIND_RECORD = 27
COLOUR_ROOM = 5

# Fields the cursor passes over, as the register knows them.
SKIPPED = {"POR_CIS", "LEHOTA", "FAX", "DOPLATKY", "NAKLADY", "SSTVRT", "MESTO", "SMESTO", "ZMAZ",
           "MDEALER", "MMERAC"}
# Fields shown right after the code that fills them, without a label.
UNLABELLED = {"SSTVRT", "SMESTO", "MDEALER", "MMERAC", "MM1", "MM2", "MM3"}
# Letters that terminals may not tell apart from Backspace, Tab and Enter.
NO_HOT_KEYS = set("HIJM")


def is_skipped(name):
    return name in SKIPPED or name.startswith("MM") or name.startswith("NAKL")


# ---------------------------------------------------------------- the rules

def day_number(date):
    return date.year * 365 + DAYS_BEFORE_MONTH[date.month] + date.day


def date_of_day_number(n):
    year = n // 365
    rest = n - year * 365
    month = 12
    while month > 1 and DAYS_BEFORE_MONTH[month] > rest:
        month -= 1
    return datetime.date(year, month, rest - DAYS_BEFORE_MONTH[month] + 1)


def amount(value):
    """An amount as the register stores it and reads it back: two decimals."""
    return float("%.2f" % value)


def item_area(width, height):
    if width == 0 or height == 0:
        return 0
    return max(width * height, 5000)


def order_costs(settings, dealer, measurer, installers, area, pieces):
    """NAKL_D, NAKL_M, NAKL_M1..3 and NAKLADY, each as stored."""
    costs = {"NAKL_D": amount(settings["CEN_DEA"] if dealer else 0),
             "NAKL_M": amount(settings["CEN_MER"] * area / 10000 if measurer else 0)}
    fee = settings["CEN_MON"] * pieces
    shares = [0.0, 0.0, 0.0]
    if len(installers) == 1:
        shares = [fee, 0, 0]
    elif len(installers) == 2:
        shares = [fee / 2, fee / 2, 0]
    elif len(installers) == 3:
        shares = [fee / 3] * 3
    for i, share in enumerate(shares, 1):
        costs["NAKL_M%d" % i] = amount(share)
    total = 0.0
    for name in ("NAKL_D", "NAKL_M", "NAKL_M1", "NAKL_M2", "NAKL_M3"):
        total += costs[name]
    costs["NAKLADY"] = amount(total)
    return costs


# ---------------------------------------------------------------- sources

def read_schema(path):
    fields = []
    for line in codelists.meaningful_lines(path):
        parts = line.split(None, 4)
        fields.append((parts[0], parts[1], int(parts[2]), int(parts[3])))
    return fields


def read_settings(data):
    settings = {}
    for name, ftype, _length, _decimals, value in option.read_schema(os.path.join(data, "option.schema")):
        settings[name] = int(value) if ftype == "N" else value.split()[0] if value.split() else ""
    return settings


def parse_blinds(text):
    """[(width, height, colour)] with one entry per blind."""
    blinds = []
    for word in text.split():
        size, _, rest = word.partition("/")
        colour, _, count = rest.partition("*")
        width, height = (float(v) for v in size.split("x"))
        if len(colour) > COLOUR_ROOM:
            raise SystemExit(f"colour too long: {word}")
        blinds += [(width, height, colour)] * (int(count) if count else 1)
    return blinds


def read_orders(path):
    keys = ["mark", "customer", "street", "town", "phone", "place", "dealer", "measurer", "installers",
            "ordered", "price", "deposit", "fax", "deleted", "blinds", "note"]
    orders = []
    for line in codelists.meaningful_lines(path):
        values = [v.strip() for v in line.split("|")]
        if len(values) != len(keys):
            raise SystemExit(f"{path}: {len(values)} fields instead of {len(keys)}: {line}")
        order = dict(zip(keys, values))
        order["installers"] = [int(c) for c in order["installers"].split()]
        order["blinds"] = parse_blinds(order["blinds"])
        orders.append(order)
    return orders


# ---------------------------------------------------------------- the form

def check_form(lines, fields, blind_lines):
    """Fails unless every placeholder names a field, the values fit the window
    and leave the blinds window free, and every label has a hot key of its own."""
    widths = {name: (10 if ftype == "D" else length) for name, ftype, length, _ in fields}
    rows = [line for line in lines if not line.startswith("@")][:22]
    taken = {}
    hot_keys, skipped_keys = {}, {}
    window_top = 23 - blind_lines - 1  # window rows of the blinds window and its totals line
    capitals = []  # since the previous placeholder, on this row or above
    for r, line in enumerate(rows, 1):
        column, i = 1, 0
        cells = {}
        while i < len(line):
            if line.startswith("$(:", i):
                end = line.index(")", i)
                name = line[i + 3:end]
                if name not in widths:
                    raise SystemExit(f"form row {r}: no field {name}")
                for c in range(column, column + widths[name]):
                    cells[c] = name
                wanted = 0 if name in UNLABELLED else 1
                if len(capitals) != wanted:
                    raise SystemExit(f"form row {r}: the label of {name} has capitals {capitals}")
                if capitals:
                    key = capitals[0]
                    if key in NO_HOT_KEYS:
                        raise SystemExit(f"form row {r}: hot key {key} of {name}")
                    if is_skipped(name):
                        skipped_keys[key] = name
                    else:
                        if key in hot_keys:
                            raise SystemExit(f"form: {name} and {hot_keys[key]} share the hot key {key}")
                        hot_keys[key] = name
                taken[name] = (r, column)
                capitals = []
                column += end - i + 1
                i = end + 1
                continue
            ch = line[i]
            if "A" <= ch <= "Z":
                capitals.append(ch)
            if ch != " ":
                cells.setdefault(column, ch)
                if cells[column] != ch:
                    raise SystemExit(f"form row {r}, column {column}: text over the value of {cells[column]}")
            column += 1
            i += 1
        for c in cells:
            if c > 77:
                raise SystemExit(f"form row {r}: column {c} is outside the window")
            if r >= window_top and c >= 52:
                raise SystemExit(f"form row {r}, column {c}: inside the blinds window")
    # Ctrl with a letter goes to the first item with it: a skipped field must
    # not take the letter of a field the user edits.
    for key, name in skipped_keys.items():
        if key in hot_keys:
            raise SystemExit(f"form: {name} takes the hot key {key} of {hot_keys[key]}")
    return taken


# ---------------------------------------------------------------- files

def real6(value):
    """The 6-byte real: exponent biased by 129, 39-bit fraction, sign bit."""
    if value == 0:
        return bytes(6)
    mantissa, exponent = math.frexp(abs(value))  # [0.5, 1)
    fraction = round((mantissa * 2 - 1) * 2 ** 39)
    if fraction >> 39:
        fraction, exponent = 0, exponent + 1
    out = bytearray([exponent - 1 + 129]) + fraction.to_bytes(5, "little")
    if value < 0:
        out[5] |= 0x80
    return bytes(out)


def blind_record(prev, nxt, width=0.0, height=0.0, colour=""):
    text = colour.encode("cp852").ljust(COLOUR_ROOM, b" ")
    return (struct.pack("<ii", prev, nxt) + real6(width) + real6(height) + bytes([COLOUR_ROOM]) + text
            + b"\x00")


def blind_chains(orders):
    """zaluzie.dat and each order's chain start (0: no blinds): the reserved
    record 0, then per order its blinds and the empty entry line that ends it."""
    records = [blind_record(0, 0)]
    for order in orders:
        if not order["blinds"]:
            order["chain"] = 0
            continue
        order["chain"] = start = len(records)
        for k, (width, height, colour) in enumerate(order["blinds"]):
            index = start + k
            records.append(blind_record(index - 1 if k else 0, index + 1, width, height, colour))
        last = start + len(order["blinds"])
        records.append(blind_record(last - 1, 0))
    return b"".join(records)


def write_text(path, lines):
    with open(path, "w", encoding="cp852", newline="\r\n") as out:
        for line in lines:
            out.write(line + "\n")


def person_name(lists, list_name, code):
    people = lists[list_name]
    return people[code - 1] if 1 <= code <= len(people) else ""


def order_record(order, number, settings, lists, places):
    regions, towns, streets = places
    ordered = datetime.date.fromisoformat(order["ordered"])
    pieces = len(order["blinds"])
    area = sum(item_area(w, h) for w, h, _ in order["blinds"])
    price = amount(float(order["price"] or 0))
    deposit = amount(float(order["deposit"] or 0))
    dealer, measurer = int(order["dealer"] or 0), int(order["measurer"] or 0)
    place = int(order["place"] or 0)
    s, _, symbol = order["mark"].partition(" ")
    record = {
        "POR_CIS": number, "ZMAZ": order["deleted"], "S": s, "SYMC": symbol,
        "MENO": order["customer"], "ULICA": order["street"], "OBEC": order["town"], "TELEFON": order["phone"],
        "NAKUP": ordered,
        "LEHOTA": date_of_day_number(day_number(ordered) + settings["DOBA_DOD"] - 1),
        "CENA": price, "ZALOHA": deposit, "DOPLATKY": amount(price - deposit),
        "ZALUZIA": order["chain"] or None, "FAX": int(order["fax"]) if order["fax"] else None,
        "POZNAMKA": order["note"],
    }
    if place:
        street, town = streets[place - 1]
        record.update(STVRT=place, SSTVRT=street, SMESTO=towns[town - 1][0])
    for field, list_name, code in [("DEALER", "dealer", dealer), ("MERAC", "merac", measurer)] + [
            ("M%d" % i, "montaz", c) for i, c in enumerate(order["installers"], 1)]:
        if code:
            record[field] = code
            record["M" + field] = person_name(lists, list_name, code)
    record.update(order_costs(settings, dealer, measurer, order["installers"], area, pieces))
    return record


def build_table(path, fields, records):
    definitions = "; ".join("%s %s" % (name, "N(%d,%d)" % (length, decimals) if ftype == "N" else
                                       "D" if ftype == "D" else "C(%d)" % length)
                            for name, ftype, length, decimals in fields)
    if os.path.exists(path):
        os.remove(path)
    table = dbf.Table(path, definitions, dbf_type="db3", codepage="cp852")
    table.open(dbf.READ_WRITE)
    for record in records:
        table.append({k.lower(): v for k, v in record.items() if v is not None and v != ""})
    table.close()


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: orders.py DATA DIR")
    data, target = sys.argv[1], sys.argv[2]
    settings = read_settings(data)
    fields = read_schema(os.path.join(data, "orders.schema"))
    lists = codelists.read_code_lists(os.path.join(data, "code_lists.txt"))
    places = codelists.read_places(os.path.join(data, "places.txt"))
    orders = read_orders(os.path.join(data, "orders.txt"))

    with open(os.path.join(data, "orders.frm"), encoding="utf-8") as f:
        form = f.read().splitlines()
    check_form(form, fields, settings["POC_FZAL"])
    order_lines = list(codelists.meaningful_lines(os.path.join(data, "orders.order")))
    for name in order_lines:
        if name not in {f[0] for f in fields}:
            raise SystemExit(f"orders.order: no field {name}")

    name = settings["ZALU_FOR"]
    codelists.write_file(target, "zaluzie.dat", blind_chains(orders))
    records = [order_record(order, n, settings, lists, places) for n, order in enumerate(orders, 1)]
    build_table(os.path.join(target, name + ".dbf"), fields, records)
    write_text(os.path.join(target, name + ".frm"), form)
    write_text(os.path.join(target, settings["PORADIE"] + ".dat"), order_lines)
    faxes = [int(o["fax"]) for o in orders if o["fax"]]
    write_text(os.path.join(target, "fax.dat"), [str(max(faxes, default=0))])


if __name__ == "__main__":
    main()
