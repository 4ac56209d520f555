"""Driver of bench/import/run.sh: makes the archive and the workbook, runs the import and its
floor in turn, checks that each did the same work, and prints the figures for
docs/performance.md."""
import hashlib, os, random, shutil, statistics, subprocess, sys, tempfile, time

bench, demo = sys.argv[1], sys.argv[2]
rows = int(os.environ.get("ROWS", "100000"))
base = int(os.environ.get("BASE", "1000000"))
runs = int(os.environ.get("RUNS", "3"))
work = os.environ.get("WORK") or tempfile.mkdtemp(prefix="vorn-import-")
os.makedirs(work, exist_ok=True)
archive = os.path.join(work, "archive-%d.db" % base)


def sh(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw)


def timed(cmd):
    """Wall seconds and peak resident kilobytes of one process."""
    out = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + cmd, check=True,
                         capture_output=True, text=True)
    secs, kb = out.stderr.strip().splitlines()[-1].split()
    return float(secs), int(kb), out.stdout


if not os.path.exists(archive):
    sh([demo, "--connection", "Provider=SQLite;Data Source=" + archive, "--products", str(base)])
category = sh(["sqlite3", archive, "select CPID from CP_Type where CPID not in "
               "(select CPParent from CP_Type) order by CPID limit 1"]).stdout.strip()

HEADER = ["产品编号", "中文名称", "英文名称", "中文成分", "门幅", "克重", "公斤价", "中文颜色",
          "供应商", "备注"]


def make_rows(n, seed):
    rnd = random.Random(seed)
    names = ["全棉府绸", "涤棉弹力布", "天丝斜纹", "亚麻平纹", "真丝双绉", "锦纶塔丝隆"]
    for i in range(n):
        yield ["IMP%07d" % (i + 1), rnd.choice(names), "Fabric %d" % rnd.randint(1, 999),
               "%d%%棉 %d%%涤" % (60 + i % 40, 40 - i % 40), str(rnd.randint(110, 180)),
               str(rnd.randint(80, 300)), "%.2f" % rnd.uniform(10, 90),
               rnd.choice(["藏青", "白色", "米黄", "浅灰"]), "供应商%03d" % rnd.randint(1, 200),
               "批次 %d" % rnd.randint(1, 50)]


def write_files(n):
    xlsx = os.path.join(work, "rows-%d.xlsx" % n)
    csv = os.path.join(work, "rows-%d.csv" % n)
    if not os.path.exists(xlsx):
        import openpyxl
        wb = openpyxl.Workbook(write_only=True)
        ws = wb.create_sheet("产品")
        ws.append(HEADER)
        with open(csv, "w", encoding="utf-8", newline="") as f:
            f.write(",".join(HEADER) + "\n")
            for r in make_rows(n, 7):
                out = list(r)
                out[4], out[5], out[6] = int(r[4]), int(r[5]), float(r[6])
                ws.append(out)
                f.write(",".join(r) + "\n")
        wb.save(xlsx)
    return xlsx, csv


READ = ("import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
        "n = 0; h = __import__('hashlib').md5()\n"
        "for row in wb.worksheets[0].iter_rows(min_row=2, values_only=True):\n"
        "    n += 1; h.update((str(row[0]) + '\\n').encode())\n"
        "print(n, h.hexdigest())\n")


def numbers_digest(db, sql):
    h = hashlib.md5()
    out = sh(["sqlite3", db, sql]).stdout.split("\n")
    nums = sorted(x for x in out if x)
    for x in nums:
        h.update((x + "\n").encode())
    return len(nums), h.hexdigest()


def one_round(xlsx, csv, n):
    run_db = os.path.join(work, "run.db")
    shutil.copyfile(archive, run_db)
    for extra in ("-wal", "-shm"):
        if os.path.exists(run_db + extra):
            os.remove(run_db + extra)
    ours, ours_kb, out = timed([bench, "--connection", "Provider=SQLite;Data Source=" + run_db,
                                "--file", xlsx, "--category", category])
    got = numbers_digest(run_db, "select CYNo from CP_YDang where CYNo like 'IMP%'")
    bare = os.path.join(work, "bare.db")
    if os.path.exists(bare):
        os.remove(bare)
    sq, _, _ = timed(["sqlite3", bare, ".mode csv", ".import %s T" % csv])
    sq_got = numbers_digest(bare, 'select "产品编号" from T')
    py, _, py_out = timed(["/usr/bin/python3", "-c", READ, xlsx])
    py_n, py_md5 = py_out.split()
    # Each did the same work: every number of the file, the same numbers.
    assert got == sq_got == (int(py_n), py_md5) and got[0] == n, (got, sq_got, py_out, out)
    return ours, sq, py, ours_kb, out.strip()


print("== import of %d rows (.xlsx, %d columns) into an archive of %d products (SQLite); "
      "%d cores; load: %s" % (rows, len(HEADER), base, os.cpu_count(),
                              " ".join(open("/proc/loadavg").read().split()[:3])))
xlsx, csv = write_files(rows)
ratios, table = [], []
for i in range(runs):
    ours, sq, py, kb, out = one_round(xlsx, csv, rows)
    ratios.append(ours / (sq + py))
    table.append((ours, sq, py))
    print("run %d  import %.2f s   floor %.2f s (sqlite3 .import %.2f + openpyxl read %.2f)   "
          "import / floor = %.2f   [%s]" % (i + 1, ours, sq + py, sq, py, ours / (sq + py), out))
print("median import / floor = %.2f (goal: at most 1.00)" % statistics.median(ratios))
for n in (10000, rows):
    x, c = write_files(n)
    _, _, _, kb, _ = one_round(x, c, n)
    print("memory  import of %6d rows: peak RSS %d MB" % (n, kb // 1024))
