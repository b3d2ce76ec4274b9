"""The code lists (dealer, merac, montaz) and the place files (kraj, mesto,
miesto) of the demo installation, from data/code_lists.txt and data/places.txt.

usage: codelists.py DATA DIR

Code-list records: 36 bytes, a 16-bit code (low byte first), the surname as a
length byte and 32 bytes of room, then the deletion flag. Place records: 67
bytes, the code, the name (length byte, 30 bytes of room), the area's code,
the area's name (the same way), then the deletion flag. Names are written
blank-padded to their room in code page 852, as the program writes them.
"""

import os
import struct
import sys

NAME_ROOM = 32
PLACE_ROOM = 30


def stored_text(text, room, pad):
    data = text.encode("cp852")
    if len(data) > room:
        raise SystemExit(f"too long for {room} characters: {text}")
    if pad:
        data = data.ljust(room, b" ")
    return bytes([len(data)]) + data.ljust(room, b" ")


def code_list_record(code, name):
    return struct.pack("<h", code) + stored_text(name, NAME_ROOM, True) + b"\x00"


def place_record(code, name, area_code, area, pad_area=True):
    return (struct.pack("<h", code) + stored_text(name, PLACE_ROOM, True) + struct.pack("<h", area_code)
            + stored_text(area, PLACE_ROOM, pad_area) + b"\x00")


def meaningful_lines(path):
    with open(path, encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n").rstrip()
            if line and not line.lstrip().startswith("#"):
                yield line


def read_code_lists(path):
    lists = {}
    current = None
    for line in meaningful_lines(path):
        if line.startswith("[") and line.endswith("]"):
            current = lists.setdefault(line[1:-1], [])
        elif current is None:
            raise SystemExit(f"{path}: a name before the first [file] line")
        else:
            current.append(line.strip())
    return lists


def read_places(path):
    regions, towns, streets = [], [], []  # (name, index of the area one level up)
    for line in meaningful_lines(path):
        depth = len(line) - len(line.lstrip(" "))
        name = line.strip()
        if depth == 0:
            regions.append((name, None))
        elif depth == 2 and regions:
            towns.append((name, len(regions)))
        elif depth == 4 and towns:
            streets.append((name, len(towns)))
        else:
            raise SystemExit(f"{path}: cannot place the line {line!r}")
    return regions, towns, streets


def write_file(target, name, data):
    temporary = os.path.join(target, name + ".tmp")
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, os.path.join(target, name))


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: codelists.py DATA DIR")
    data, target = sys.argv[1], sys.argv[2]

    for name, people in read_code_lists(os.path.join(data, "code_lists.txt")).items():
        write_file(target, name, b"".join(code_list_record(i, person) for i, person in enumerate(people, 1)))

    regions, towns, streets = read_places(os.path.join(data, "places.txt"))
    write_file(target, "kraj",
               b"".join(place_record(i, name, 1, "Slovensko", False) for i, (name, _) in enumerate(regions, 1)))
    write_file(target, "mesto", b"".join(place_record(i, name, up, regions[up - 1][0])
                                         for i, (name, up) in enumerate(towns, 1)))
    write_file(target, "miesto", b"".join(place_record(i, name, up, towns[up - 1][0])
                                          for i, (name, up) in enumerate(streets, 1)))


if __name__ == "__main__":
    main()
