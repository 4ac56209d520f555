#!/usr/bin/env python3
"""The statements the module sends on SQL Server parse as T-SQL (sqlfluff's tsql dialect).

No SQL Server runs here. Two kinds of statement reach it: those the module sends only on that
engine (the procedures' calls, the clock, the upgrade lock, the import's insert), printed by the
program given first; and those it sends alike on every engine. The second kind is read from the
statement log the other tests wrote (VORN_STATEMENT_LOG): a text sent unchanged on both SQLite
and PostgreSQL is not chosen per engine, so SQL Server gets it too. A statement with a fault of
SQL Server's grammar put in must be reported, so that a passing run means the check looks.

The tests send statements of their own on the same connections (fixtures, deliberate faults),
and so does the demo data generator; a statement that does not parse is put down to them, not
to the module, when its opening words stand as a string in tests/ or db/demo/ and nowhere in
src/. The statements of the SQLite and PostgreSQL schema scripts, which make those engines' tables,
are left out: SQL Server's tables come from its own script, which sqlserver_scripts parses.

Usage: SqlServerStatementsTest.py <source folder> <capture program> <statement log folder>
                                  <work folder>
"""
import json
import os
import re
import shutil
import subprocess
import sys


# Statements that SQLite and PostgreSQL get alike but SQL Server does not, because the code takes
# another branch there: their opening words, and why.
NOT_ON_SQL_SERVER = {
}


def fail(text):
    print("FAIL: " + text, file=sys.stderr)
    sys.exit(1)


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "r": "\r", "\\": "\\"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


# A named parameter (:Code) as T-SQL writes one (@Code); the driver sends it as a marker.
PARAMETER = re.compile(r"(?<![:\w@']):([A-Za-z_]\w*)")


def as_tsql(sql):
    return PARAMETER.sub(r"@\1", sql.strip().rstrip(";"))


def sources(root, folders):
    text = []
    for top in folders:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".cpp", ".h")):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        text.append(f.read())
    return "\n".join(text)


def sent_by_tests(sql, module, others):
    words = sql.split()
    for n in range(min(len(words), 6), 0, -1):
        opening = '"' + " ".join(words[:n])
        if opening in others:
            return opening not in module
    return False


def blanks_as_one(text):
    return " ".join(text.split())


def parse(statements, work, name):
    """Parses each statement as a file of its own (an unparsable section would swallow every
    statement after it in one file), in one run of the parser; returns those it could not read."""
    folder = os.path.join(work, name)
    os.makedirs(folder)
    files = {}
    for n, sql in enumerate(statements):
        path = os.path.join(folder, "%04d.sql" % n)
        with open(path, "w", encoding="utf-8") as f:
            f.write(as_tsql(sql) + "\n")
        files[os.path.abspath(path)] = sql
    run = subprocess.run(["sqlfluff", "parse", "--dialect", "tsql", "--format", "json", folder],
                         capture_output=True, text=True)
    with open(folder + ".log", "w", encoding="utf-8") as f:
        f.write(run.stderr)
    try:
        parsed = json.loads(run.stdout)
    except ValueError:
        fail("sqlfluff gave no parse of %s:\n%s" % (folder, run.stderr[-2000:]))
    seen = {os.path.abspath(e["filepath"]): e for e in parsed}
    if set(seen) != set(files):
        fail("sqlfluff parsed %d of the %d statements in %s" % (len(seen), len(files), folder))
    return {files[p] for p, e in seen.items() if "unparsable" in json.dumps(e)}


def main():
    source, capture, log_folder, work = sys.argv[1:5]
    if shutil.which("sqlfluff") is None:
        print("SKIP: sqlfluff is not installed (scripts/bootstrap installs it)")
        sys.exit(77)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    only_sqlserver = [unescape(l) for l in subprocess.run(
        [capture], check=True, capture_output=True, text=True).stdout.splitlines() if l]
    if len(only_sqlserver) < 6:
        fail("the capture program printed %d statements" % len(only_sqlserver))

    engines = {}
    if os.path.isdir(log_folder):
        for name in os.listdir(log_folder):
            with open(os.path.join(log_folder, name), encoding="utf-8") as f:
                for line in f:
                    engine, _, sql = line.rstrip("\n").partition("\t")
                    engines.setdefault(unescape(sql), set()).add(engine)
    scripts = ""
    for engine in ("sqlite", "postgresql"):
        for folder, _, names in os.walk(os.path.join(source, "db", engine)):
            for name in names:
                if name.endswith(".sql"):
                    with open(os.path.join(folder, name), encoding="utf-8") as f:
                        scripts += " " + blanks_as_one(f.read())
    every_engine = sorted(s for s, e in engines.items()
                          if {"SQLite", "PostgreSQL"} <= e and blanks_as_one(s) not in scripts
                          and not any(blanks_as_one(s).startswith(w) for w in NOT_ON_SQL_SERVER))
    if not every_engine:
        print("SKIP: no statement log in %s; scripts/test writes one while the other tests run"
              % log_folder)
        sys.exit(77)

    statements = only_sqlserver + every_engine
    bad = parse(statements, work, "statements")
    module = sources(source, ["src"])
    others = sources(source, ["tests", os.path.join("db", "demo")])
    theirs = {sql for sql in bad if sql not in only_sqlserver and sent_by_tests(sql, module, others)}
    for sql in sorted(theirs):
        print("not the module's (a test's or the demo data's own): " + as_tsql(sql)[:80])
    bad -= theirs
    if bad:
        for sql in sorted(bad):
            print("unparsable as T-SQL:\n  " + as_tsql(sql).replace("\n", "\n  "), file=sys.stderr)
        fail("%d of %d statements do not parse as T-SQL (each is a file in %s); one that SQL "
             "Server never gets belongs in NOT_ON_SQL_SERVER with the reason"
             % (len(bad), len(statements), os.path.join(work, "statements")))

    # Faults of SQL Server's grammar, each put among good statements, must be named.
    faults = [
        "insert into CP_Type (CPID) values (:CPID) on conflict (CPID) do nothing",
        "select CYNo from CP_YDang order by CYNo limit 1",
        "update SY_MaxBH set MaxNo = MaxNo + 1 where Prefix = :Prefix returning MaxNo",
    ]
    found = parse(only_sqlserver[:2] + faults + only_sqlserver[2:4], work, "faults")
    if found != set(faults):
        fail("the faults reported were %s, not the three put in" % sorted(found))
    print("%d statements sent on SQL Server parse as T-SQL (%d only there, %d on every engine);"
          " the faults put in are reported" % (len(statements), len(only_sqlserver),
                                                len(every_engine)))


main()
