"""The long runs of a firm's day, end to end as a user waits for them, beside
the tools a user would pick instead.

usage: /usr/bin/python3 bench/end_to_end.py [--build DIR] [--orders N[,N...]] [--pairs P] [--work DIR]
                                            [--only TEXT] [--rebuild]

For each number of orders (65,535 when not given) the installation is built
once from the demo (tools/make-demo.sh), its orders repeated until the table
holds that many, their blinds with them. Each run goes through the headless
driver, the whole process timed, minus the same navigation without the work;
in every one of P rounds (5) the navigation, the work and each peer run one
after the other, so that a change of the machine's load falls on all of
them, and the median of the rounds is shown. The headless driver keeps the
delays and tones on its virtual clock, so they cost nothing here. The peers
run on the same data: mawk (by name, in the C locale: plain awk may be gawk,
five times slower in a UTF-8 locale) on a fixed-width export of the table,
sqlite3 with the table imported and indexed, python3-dbf, Info-ZIP zip. The
floor is what the run cannot do without: the bytes it reads and writes (the
kernel's count for the process and its children, work minus navigation) at
the speed this machine copies a file, plus its syncs and its process starts
(counted by strace, work minus navigation) at what one costs here.

Needs python3-dbf, sqlite3, mawk, zip, unzip and strace (tools/install-deps.sh --bench).
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
import orders as demo_orders  # noqa: E402  (the demo's order rules and blinds layout)

DATE = "2026-12-24"
FAXED_SHARE = 0.89  # the orders already on a FAX; the rest go on the next one
REPRINTED_FAX = 3

# name, keys of the work, keys of the same navigation without it, peer
RUNS = [
    ("filter step, one condition (DEALER = 3)",
     'F2 F7 C-d "3" Enter Enter F7 Esc Esc "a"', 'F2 F7 C-d "3" Enter Enter Esc Esc Esc "a"', "filter"),
    ("financial report to the viewer", 'F5 F2 "A" idle Esc Esc Esc "a"', 'F5 Esc Esc "a"', "financial"),
    ("installation plan to the viewer", 'F5 F3 idle Esc Esc Esc "a"', 'F5 Esc Esc "a"', "plan"),
    ("new FAX", 'F5 F4 Enter idle Esc Esc Esc "a"', 'F5 Esc Esc "a"', None),
    ("FAX reprint", 'F5 F4 "%d" Enter idle Esc Esc Esc "a"' % REPRINTED_FAX, 'F5 Esc Esc "a"', None),
    ("dealers' wages (F2)", 'F4 F2 "A" idle Esc Esc Esc "a"', 'F4 Esc Esc "a"', None),
    ("measurers' wages (F3)", 'F4 F3 "A" idle Esc Esc Esc "a"', 'F4 Esc Esc "a"', None),
    ("installers' wages (F4)", 'F4 F4 "A" idle Esc Esc Esc "a"', 'F4 Esc Esc "a"', "wages"),
    ("combined wages (F8)", 'F4 F8 "A" idle "A" idle "A" idle Esc Esc Esc "a"', 'F4 Esc Esc "a"', None),
    ("archive to drive A:", 'F7 F2 "a" "a" idle Esc Esc "a"', 'F7 Esc Esc "a"', "archive"),
    ("restore from drive A:", 'F7 F3 "a" "a" idle Esc Esc "a"', 'F7 Esc Esc "a"', "restore"),
    ("redefinition", 'F7 F4 idle Esc Esc "a"', 'F7 Esc Esc "a"', None),
]
CHANGING = {"new FAX", "archive to drive A:", "restore from drive A:", "redefinition"}
# Runs that need an earlier run's output, made before each of their rounds.
PREPARED = {"restore from drive A:": 'F7 F2 "a" "a" idle Esc Esc "a"'}
AWK = "LC_ALL=C mawk"
# Runs whose output the viewer shows: their production alone is shown too,
# up to the last child process before the viewer (the work file's deletion).
VIEWED = {"financial report to the viewer": "/C del kumul.$$$",
          "installation plan to the viewer": "/C del zostava.$$$"}


# ---------------------------------------------------------------- the installation

def field_layout(table):
    """[(name, offset in the record, length)] from a dBASE III header."""
    header_length = struct.unpack_from("<H", table, 8)[0]
    fields, at, offset = [], 32, 1
    while at < header_length and table[at] != 0x0D:
        name = table[at:at + 11].split(b"\0")[0].decode()
        length = table[at + 16]
        fields.append((name, offset, length))
        offset += length
        at += 32
    return fields


def build_installation(dir, count):
    """The demo with `count` orders: the demo's orders over and over, each its own
    number, its own blinds and its own chain; the first FAXED_SHARE of them on
    FAX sheets of 100 orders."""
    if os.path.exists(dir):
        shutil.rmtree(dir)
    subprocess.run([os.path.join(ROOT, "tools", "make-demo.sh"), dir], check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(dir, "zakazky.dbf"), "rb") as f:
        demo = f.read()
    with open(os.path.join(dir, "zaluzie.dat"), "rb") as f:
        demo_blinds = f.read()
    header_length, record_length = struct.unpack_from("<HH", demo, 8)
    layout = {name: (offset, length) for name, offset, length in field_layout(demo)}
    demo_count = struct.unpack_from("<I", demo, 4)[0]
    records = [demo[header_length + record_length * k:header_length + record_length * (k + 1)]
               for k in range(demo_count)]
    size = demo_orders.BLIND_RECORD

    def number_field(record, name, value):
        offset, length = layout[name]
        text = (b"%*d" % (length, value)) if value else b" " * length
        return record[:offset] + text + record[offset + length:]

    blinds = [demo_blinds[:size]]
    table = [demo[:header_length]]
    for n in range(1, count + 1):
        record = records[(n - 1) % demo_count]
        offset, length = layout["ZALUZIA"]
        chain = int(record[offset:offset + length].strip() or 0)
        start = 0
        if chain:
            start = len(blinds)
            k = chain
            while True:
                item = bytearray(demo_blinds[k * size:(k + 1) * size])
                prev, nxt = struct.unpack_from("<ii", item, 0)
                here = len(blinds)
                struct.pack_into("<ii", item, 0, here - 1 if prev else 0, here + 1 if nxt else 0)
                blinds.append(bytes(item))
                if not nxt:
                    break
                k = nxt
        record = number_field(record, "POR_CIS", n)
        record = number_field(record, "ZALUZIA", start)
        faxed = n <= int(count * FAXED_SHARE)
        record = number_field(record, "FAX", (n - 1) // 100 + 1 if faxed else 0)
        table.append(record)
    table.append(b"\x1a")
    out = bytearray(b"".join(table))
    struct.pack_into("<I", out, 4, count)
    with open(os.path.join(dir, "zakazky.dbf"), "wb") as f:
        f.write(out)
    with open(os.path.join(dir, "zaluzie.dat"), "wb") as f:
        f.write(b"".join(blinds))
    last_fax = (int(count * FAXED_SHARE) - 1) // 100 + 1 if int(count * FAXED_SHARE) else 0
    with open(os.path.join(dir, "fax.dat"), "w") as f:
        f.write("%d\r\n" % last_fax)
    os.makedirs(os.path.join(dir, "disketa"), exist_ok=True)
    return layout, header_length, record_length


def build_peers(dir, peers, layout, header_length, record_length):
    """The fixed-width export (one record a line, as in the table) and the
    sqlite3 database with the table imported and indexed, in `peers`."""
    os.makedirs(peers, exist_ok=True)
    with open(os.path.join(dir, "zakazky.dbf"), "rb") as f:
        table = f.read()
    count = struct.unpack_from("<I", table, 4)[0]
    rows = [table[header_length + record_length * k:header_length + record_length * (k + 1)]
            for k in range(count)]
    with open(os.path.join(peers, "zakazky.txt"), "wb") as f:
        f.write(b"".join(r + b"\n" for r in rows))
    import sqlite3
    path = os.path.join(peers, "zakazky.db")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    names = list(layout)
    db.execute("create table orders (%s)" % ", ".join(names))

    def value(record, name):
        offset, length = layout[name]
        text = record[offset:offset + length].decode("cp852").strip()
        try:
            return float(text) if "." in text else int(text)
        except ValueError:
            return text
    db.executemany("insert into orders values (%s)" % ", ".join("?" * len(names)),
                   ([value(r, n) for n in names] for r in rows))
    db.execute("create index dealer on orders (DEALER)")
    db.commit()
    db.close()
    return count


def peer_commands(peers, layout):
    """The peers' shell commands, each writing what the user would read into a file."""
    def column(name):
        offset, length = layout[name]
        return "substr($0,%d,%d)" % (offset + 1, length)
    db = os.path.join(peers, "zakazky.db")
    txt = os.path.join(peers, "zakazky.txt")
    out = os.path.join(peers, "out")
    python_dbf = "/usr/bin/python3 -c 'import dbf,sys\n" \
                 "t=dbf.Table(sys.argv[1]); t.open(dbf.READ_ONLY)\n" \
                 "print([i+1 for i,r in enumerate(t) if r.dealer==3], file=open(sys.argv[2],\"w\"))' %s %s"
    fin = (AWK + " '{c+=%s; z+=%s; d+=%s; n+=%s; "
           "printf \"%%s%%s   %%s cena%%s\\n           zaloha%%s   doplatok%%s  naklady%%s\\n\", "
           "%s,%s,%s,%s,%s,%s,%s} END {printf \"%%.2f %%.2f %%.2f %%.2f\\n\", c, z, d, n}' %s > %s" % (
               column("CENA"), column("ZALOHA"), column("DOPLATKY"), column("NAKLADY"),
               column("POR_CIS"), column("NAKUP"), column("MENO"), column("CENA"), column("ZALOHA"),
               column("DOPLATKY"), column("NAKLADY"), txt, out))
    wages_awk = (AWK + " '{for (i = 1; i <= 3; i++) {k = substr($0, o[i], 3) + 0; "
                 "if (k > 0) {s[k] += substr($0, c[i], 8); n[k]++}}} "
                 "END {for (k in s) printf \"%%d %%d %%.2f\\n\", k, n[k], s[k]}' "
                 "%s > %s" % (txt, out))
    # awk's arrays o and c hold the installers' code and cost columns
    begin = "BEGIN {%s}" % "; ".join(
        ["o[%d]=%d; c[%d]=%d" % (i, layout["M%d" % i][0] + 1, i, layout["NAKL_M%d" % i][0] + 1) for i in (1, 2, 3)])
    wages_awk = wages_awk.replace(AWK + " '{", AWK + " '%s {" % begin, 1)
    wages_sql = ("sqlite3 %s \"select k, count(*), sum(c) from (select M1 k, NAKL_M1 c from orders union all "
                 "select M2, NAKL_M2 from orders union all select M3, NAKL_M3 from orders) "
                 "where k > 0 group by k\" > %s" % (db, out))
    return {
        "filter": [("mawk", AWK + " '%s == 3 {print NR}' %s > %s" % (column("DEALER"), txt, out)),
                   ("sqlite3 (index)", "sqlite3 %s 'select rowid from orders where DEALER = 3' > %s" % (db, out)),
                   ("python3-dbf", python_dbf % ("zakazky.dbf", out))],
        "financial": [("mawk, sums and lines", fin)],
        "wages": [("sqlite3 GROUP BY", wages_sql), ("mawk", wages_awk)],
        "archive": [("zip -6 + copy + sync", "rm -f %s/a.zip && zip -6 -q %s/a.zip zaluzie.dat zakazky.dbf && "
                     "mkdir -p disketa/peer && cp %s/a.zip disketa/peer/ && sync" % (peers, peers, peers))],
        "restore": [("cp + unzip -o + sync", "cp disketa/archiv/archiv.exe %s/r.zip && unzip -o -q %s/r.zip && sync"
                     % (peers, peers))],
    }


# ---------------------------------------------------------------- timing

def timed(command, cwd):
    """Wall-clock milliseconds of a process and the bytes it and its children
    read and wrote (rchar + wchar), taken before it is reaped."""
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               shell=isinstance(command, str))
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    elapsed = (time.perf_counter() - start) * 1000
    moved = 0
    with open("/proc/%d/io" % process.pid) as f:
        for line in f:
            key, value = line.split(":")
            if key in ("rchar", "wchar"):
                moved += int(value)
    process.wait()
    return elapsed, moved


def copy_speed(dir):
    """Bytes read plus written per millisecond when this machine copies a file
    of 64 MB from the page cache (as every run here reads) in blocks of 1 MB."""
    source, target = os.path.join(dir, "copy.src"), os.path.join(dir, "copy.tmp")
    with open(source, "wb") as f:
        f.write(os.urandom(1 << 20) * 64)
    best = None
    for _ in range(5):
        start = time.perf_counter()
        with open(source, "rb") as src, open(target, "wb") as dst:
            while block := src.read(1 << 20):
                dst.write(block)
        ms = (time.perf_counter() - start) * 1000
        best = ms if best is None or ms < best else best
    os.remove(source)
    os.remove(target)
    return 2 * (64 << 20) / best


def headless(build, dir, keys):
    return [os.path.join(build, "tools", "lamelio-headless"), "--dir", dir, "--date", DATE, "--keys", keys]


def counted_calls(command, cwd):
    """The syncs and the process starts of a run and its children, from strace."""
    out = os.path.join(cwd, "..", "strace.out")
    subprocess.run(["strace", "-f", "-qq", "-c", "-U", "calls,name", "-o", out,
                    "-e", "trace=fsync,fdatasync,syncfs,sync,execve"] + command,
                   cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    syncs = starts = 0
    with open(out) as f:
        for line in f:
            fields = line.split()
            if len(fields) == 2 and fields[0].isdigit() and fields[1] != "total":
                if fields[1] == "execve":
                    starts += int(fields[0])
                else:
                    syncs += int(fields[0])
    os.remove(out)
    return syncs, starts


def sync_cost(dir):
    """Milliseconds of an fdatasync of a file a record was just written in."""
    path = os.path.join(dir, "sync.tmp")
    times = []
    with open(path, "wb") as f:
        for i in range(20):
            f.write(b"x" * 512)
            f.flush()
            start = time.perf_counter()
            os.fdatasync(f.fileno())
            times.append((time.perf_counter() - start) * 1000)
    os.remove(path)
    return statistics.median(times)


def start_cost(build, dir):
    """Milliseconds of one start of the interpreter, as the program starts it."""
    command = [os.path.join(build, "tools", "lamelio-cmd"), "/C", "rem"]
    return statistics.median(timed(command, dir)[0] for _ in range(20))


def set_the_stage(build, work, pristine, name):
    """The folder as the run expects to find it: the demo again after a run
    that changes it, and what the run reads made first."""
    if name in CHANGING:
        restore(pristine, work)
    if name in PREPARED:
        timed(headless(build, work, PREPARED[name]), work)


def measure_run(build, work, pristine, name, keys, navigation, peers, rounds):
    """The run, its navigation and its peers, one after the other in every
    round: the medians of the run minus the navigation, of its bytes, and of
    each peer."""
    differences, moved, peer_ms = [], [], {peer: [] for peer, _ in peers}
    for _ in range(rounds):
        set_the_stage(build, work, pristine, name)
        ms_nav, bytes_nav = timed(headless(build, work, navigation), work)
        ms_work, bytes_work = timed(headless(build, work, keys), work)
        differences.append(ms_work - ms_nav)
        moved.append(bytes_work - bytes_nav)
        for peer, command in peers:
            peer_ms[peer].append(timed(command, work)[0])
    set_the_stage(build, work, pristine, name)
    syncs, starts = counted_calls(headless(build, work, keys), work)
    nav_syncs, nav_starts = counted_calls(headless(build, work, navigation), work)
    return (statistics.median(differences), statistics.median(moved),
            {peer: statistics.median(times) for peer, times in peer_ms.items()},
            max(syncs - nav_syncs, 0), max(starts - nav_starts, 0))


def until_child(build, work, keys, navigation, child, pairs):
    """Milliseconds from the start of the run to the driver's log line of the
    child process `child` (the log is read as it comes, each line stamped on
    arrival), minus the whole navigation: the production of an output that
    ends with that child, without the viewer that shows it."""
    differences = []
    for _ in range(pairs):
        ms_nav, _ = timed(headless(build, work, navigation), work)
        start = time.perf_counter()
        process = subprocess.Popen(headless(build, work, keys) + ["--log", "/dev/stdout"], cwd=work,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        seen = None
        for line in process.stdout:
            if seen is None and line.rstrip().endswith(child):
                seen = (time.perf_counter() - start) * 1000
        process.wait()
        if seen is None:
            return None
        differences.append(seen - ms_nav)
    return statistics.median(differences)


def restore(pristine, work):
    for name in ("zakazky.dbf", "zaluzie.dat", "fax.dat"):
        shutil.copyfile(os.path.join(pristine, name), os.path.join(work, name))
    shutil.rmtree(os.path.join(work, "disketa"), ignore_errors=True)
    os.makedirs(os.path.join(work, "disketa"))


def fmt(ms):
    """A difference of medians can come out a little below zero: shown as 0."""
    ms = max(ms, 0.0)
    return "%s ms" % format(round(ms), ",") if ms >= 10 else "%.1f ms" % ms


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--orders", default="65535")
    parser.add_argument("--pairs", type=int, default=5, help="rounds of the run, its navigation and its peers")
    parser.add_argument("--work", default="/tmp/lamelio-end-to-end")
    parser.add_argument("--only", default="", help="runs whose name contains this text")
    parser.add_argument("--rebuild", action="store_true", help="build the installation again, not the one of the last run")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    for count in (int(c) for c in args.orders.split(",")):
        pristine = os.path.join(args.work, "%d" % count, "pristine")
        work = os.path.join(args.work, "%d" % count, "run")
        peers = os.path.join(args.work, "%d" % count, "peers")
        stamp = os.path.join(args.work, "%d" % count, "built")
        if args.rebuild or not os.path.exists(stamp):
            if os.path.exists(stamp):
                os.remove(stamp)
            layout, header_length, record_length = build_installation(pristine, count)
            build_peers(pristine, peers, layout, header_length, record_length)
            open(stamp, "w").close()
        with open(os.path.join(pristine, "zakazky.dbf"), "rb") as f:
            layout = {name: (offset, length) for name, offset, length in field_layout(f.read(1 << 16))}
        if os.path.exists(work):
            shutil.rmtree(work)
        shutil.copytree(pristine, work)
        speed = copy_speed(work)
        one_sync, one_start = sync_cost(work), start_cost(build, work)
        table = os.path.getsize(os.path.join(work, "zakazky.dbf"))
        blinds = os.path.getsize(os.path.join(work, "zaluzie.dat"))
        print("\n%s orders (table %.1f MB, blinds %.1f MB); copy speed %.1f GB/s read + written, "
              "a sync %.2f ms, a process start %.2f ms; median of %d rounds\n" % (
                  format(count, ","), table / 1e6, blinds / 1e6, speed / 1e6, one_sync, one_start, args.pairs))
        print("| run | median | peer | peer ms | ratio | bytes read + written | syncs | starts | floor |")
        print("|---|---|---|---|---|---|---|---|---|")
        commands = peer_commands(peers, layout)
        for name, keys, navigation, peer in RUNS:
            if args.only and args.only not in name:
                continue
            peers_here = commands.get(peer, [])
            ms, moved, peer_ms, syncs, starts = measure_run(build, work, pristine, name, keys, navigation,
                                                            peers_here, args.pairs)
            floor = max(moved, 0) / speed + syncs * one_sync + starts * one_start
            rows = [(peer_name, peer_ms[peer_name]) for peer_name, _ in peers_here] or [("—", None)]
            for i, (peer_name, this_peer) in enumerate(rows):
                first = i == 0
                print("| %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                    name if first else "", fmt(ms) if first else "", peer_name,
                    fmt(this_peer) if this_peer is not None else "",
                    "%.2f" % (ms / this_peer) if this_peer else "",
                    "%.1f MB" % (moved / 1e6) if first else "", syncs if first else "",
                    starts if first else "", fmt(floor) if first else ""))
            if name in VIEWED:
                production = until_child(build, work, keys, navigation, VIEWED[name], args.pairs)
                if production is not None:
                    print("| %s | %s | — |  |  |  |  |  |  |" % (name.replace("to the viewer", "up to the viewer"),
                                                          fmt(production)))
            sys.stdout.flush()
        restore(pristine, work)


if __name__ == "__main__":
    main()
