#!/usr/bin/env python3
"""Kills the agent at each file operation and each sync of a run, runs it again twice, and checks the office.

For each kill point the office is put back as it was before the run, the run is started under
strace, which kills it with SIGKILL at that point, and then the same run is made twice more to
completion. The office must then hold what a run that was never killed leaves:

  - every message of the mail store imported once (one Email row per message);
  - no message twice in the mail store (a Maildir's tmp folder is not looked at: files left there
    are no messages, and the Maildir rules have readers clear them);
  - no e-mail stuck: each e-mail has the filed status, and as many Action rows, as without a kill;
  - every row names a file that is there, and every file in the document folders and the holding
    area is named by a row (message files by their Email row, attachments by their EmailFile row
    in the folder of the e-mail's message file or a folder below it);
  - no file named by the rows of two e-mails (one e-mail's row naming another's file);
  - no temporary copy and no filing plan left anywhere in the office: no plan ("*.plan"), no plan's
    half-written replacement ("*.plan.new"), no spare plan file ("*.spare") and no plan set aside as
    refused ("*.refused-*"): a killed run is no reason to refuse a plan;
  - no settings file's lock left ("*.Ini.lock"): a lock a killed run left is taken by the next writer,
    which removes it as it lets go.

Without --office the script makes a demo office of its own (zym-demo-office from the build); with
--office it works on that office, which it puts back as it found it when it ends. The office's
paths are its own absolute paths, so the office is restored in place for each kill point.

Kill points: the syscalls below, counted per syscall and per thread (as strace counts them: the
n-th call of a thread). For each point the script says whether the run was killed on its main
thread or on another one (the import's and the filing's workers), or not at all. By default a sample
of --sample points spread evenly over all of them; --full takes every one. With --rerun-killed N
the first run after each kill is killed too, at N points of its own, before the two runs to completion.
"""

import argparse
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
from collections import Counter
from pathlib import Path

SYSCALLS = ["rename", "renameat", "renameat2", "link", "linkat", "unlink", "unlinkat", "mkdir", "mkdirat",
            "fsync", "fdatasync", "syncfs", "ftruncate"]

# The exit status of a sweep that could not run here (what CTest takes for a skipped test).
SKIPPED = 77

RUNS = {
    # name: (runs that prepare the office, the run that is killed and repeated)
    "import-and-file": ([], "AUTO_IMPORT_FILEALL_MAILBOXID={mailbox}"),
    "file-all": (["AUTO_IMPORT_MAILBOXID={mailbox}"], "AUTO_FILEALL_MAILBOXID={mailbox}"),
}


class Office:
    def __init__(self, root, agent, extra_roots, env):
        self.root = Path(root)
        self.agent = Path(agent)
        self.roots = [self.root] + [Path(r) for r in extra_roots]
        self.env = env

    def run(self, line, strace=None, timeout=300, trace=None):
        command = [str(self.agent), line]
        if strace:
            command = ["strace", "-f", "-qq", "-o", str(trace or os.devnull)] + strace + command
        done = subprocess.run(command, cwd=self.agent.parent, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout)
        return done.returncode

    def copy(self, source, target, keep_files=False):
        # The programs never change, so they are linked instead of copied where that works. Kept and
        # put back (keep_files), the e-mails' files of the holding area's mail folders and of the
        # document folders are the very files the office had, as after a crash: the system knows
        # an e-mail's own files by which files they are, and a copy is another file (as an office
        # restored from a backup has). The agent never writes into them; it renames, links and
        # removes them, which leaves the snapshot's names as they were.
        def kept(src):
            parts = Path(src).relative_to(source).parts
            if not parts or parts[-1].startswith("."):
                return False
            held = "Doc_HoldingArea" in parts and "Mail" in parts[parts.index("Doc_HoldingArea"):]
            return held or "documents" in parts or "Doc_Dump" in parts

        def one(src, dst):
            if os.access(src, os.X_OK) or (keep_files and kept(src)):
                try:
                    os.link(src, dst)
                    return dst
                except OSError:
                    pass
            return shutil.copy2(src, dst)
        shutil.copytree(source, target, symlinks=True, copy_function=one)

    def snapshot(self, folder):
        folder = Path(folder)
        if folder.exists():
            shutil.rmtree(folder)
        for i, r in enumerate(self.roots):
            self.copy(r, folder / str(i), keep_files=True)

    def restore(self, folder):
        for i, r in enumerate(self.roots):
            shutil.rmtree(r)
            self.copy(Path(folder) / str(i), r, keep_files=True)

    def database(self, name):
        return sqlite3.connect(f"file:{self.root / 'data' / name}?mode=ro", uri=True)

    def params(self):
        with self.database("CrmData.db") as db:
            rows = db.execute("SELECT ParamName, ParamValue FROM Param WHERE ParamName IN "
                              "('DocPathCompany', 'DocPathJob', 'DocPathDump', 'DocPathHoldingArea')").fetchall()
        return {name: value for name, value in rows}


def state(office):
    """What the office holds, in the terms the checks compare."""
    with office.database("ZymData.db") as db:
        emails = db.execute("SELECT EmailID, OutlookMsgUniqueID, FiledStatusID, COALESCE(EmailDocPath, ''), "
                            "COALESCE(EmailDocFileName, '') FROM Email").fetchall()
        files = db.execute("SELECT EmailID, FileName FROM EmailFile").fetchall()
    with office.database("Data_Action.db") as db:
        actions = Counter(row[0] for row in db.execute("SELECT OutlookMsgUniqueID FROM Action"))
    store = Counter()
    for folder, _, names in os.walk(office.root / "mail"):
        kind = os.path.basename(folder)
        for name in names:
            if kind in ("cur", "new"):
                store[name.split(":")[0]] += 1
    return {"emails": emails, "files": files, "actions": actions, "store": store}


def files_under(folder):
    found = set()
    for base, _, names in os.walk(folder):
        for name in names:
            found.add(os.path.join(base, name))
    return found


def check(office, reference):
    """The faults found in the office, compared with the office a run without a kill left."""
    faults = []
    now = state(office)
    ids = Counter(row[1] for row in now["emails"])
    twice = [i for i, n in now["store"].items() if n > 1]
    if twice:
        faults.append(f"messages twice in the mail store: {twice}")
    if [i for i, n in ids.items() if n > 1]:
        faults.append(f"messages imported twice: {[i for i, n in ids.items() if n > 1]}")
    expected = {row[1]: row[2] for row in reference["emails"]}
    got = {row[1]: row[2] for row in now["emails"]}
    if set(got) != set(expected):
        faults.append(f"imported {sorted(got)} instead of {sorted(expected)}")
    stuck = {i: (got.get(i), s) for i, s in expected.items() if got.get(i) != s}
    if stuck:
        faults.append(f"filed status (now, without a kill) differs: {stuck}")
    actions = {i: (now["actions"].get(i, 0), n) for i, n in reference["actions"].items()
               if now["actions"].get(i, 0) != n}
    actions.update({i: (n, 0) for i, n in now["actions"].items() if i not in reference["actions"]})
    if actions:
        faults.append(f"Action rows (now, without a kill) differ: {actions}")

    params = office.params()
    roots = {os.path.normpath(p) for p in params.values() if p}
    named = set()
    folder_of = {}
    for email_id, _, _, path, name in now["emails"]:
        folder_of[email_id] = os.path.normpath(path)
        if name:
            named.add(os.path.normpath(os.path.join(path, name)))
    for path in sorted(named):
        if not os.path.isfile(path):
            faults.append(f"a row names a file that is not there: {path}")
    attachments = {}
    for email_id, name in now["files"]:
        attachments.setdefault(folder_of.get(email_id, ""), set()).add(name)
    owners = {}
    for email_id, _, _, path, name in now["emails"]:
        if name:
            owners.setdefault(os.path.normpath(os.path.join(path, name)), set()).add(email_id)
    for email_id, name in now["files"]:
        if name:
            owners.setdefault(os.path.normpath(os.path.join(folder_of.get(email_id, ""), name)), set()).add(email_id)
    for path, ids in sorted(owners.items()):
        if len(ids) > 1:
            faults.append(f"the rows of the e-mails {sorted(ids)} name one file: {path}")
    for root in sorted(roots):
        for path in sorted(files_under(root)):
            folder, name = os.path.split(path)
            if path in named or (folder == os.path.normpath(params.get("DocPathHoldingArea", "")) and name.endswith(".lock")):
                continue
            if name in attachments.get(folder, ()) or name in attachments.get(os.path.dirname(folder), ()):
                continue
            faults.append(f"a file that no row names: {path}")
    leftovers = [p for p in files_under(office.root)
                 if ".zymtmp" in p or ".refused-" in os.path.basename(p)
                 or p.endswith((".plan", ".plan.new", ".spare", ".Ini.lock"))]
    if leftovers:
        faults.append(f"temporary files, plans, plan replacements, spare or refused plans or settings locks left: "
                      f"{sorted(leftovers)}")
    return faults


def traced_calls(trace):
    """(thread id, syscall) of each call in an strace -f output, and the program's main thread."""
    calls = []
    main = None
    for text in Path(trace).read_text(errors="replace").splitlines():
        # strace pads the thread id to a width of its own: a short id is followed by several spaces.
        tid, _, call = text.partition(" ")
        call = call.lstrip()
        if call.startswith("<...") or "(" not in call:
            continue
        name = call.split("(", 1)[0]
        if name == "execve":
            main = main or tid
            continue
        calls.append((tid, name, call))
    return calls, main


def kill_points(office, line, scratch):
    """Each (syscall, n) that kills a run, and those that can kill it on another thread than the main one.

    strace counts the calls of an injection for each thread on its own: when=n kills the run at the
    n-th call of the syscall of whichever thread makes it first. So the points are counted per thread
    (n up to the most calls one thread makes), not over the whole run, where most would never come."""
    trace = Path(scratch) / "trace.txt"
    subprocess.run(["strace", "-f", "-qq", "-s", "4096", "-o", str(trace), "-e", "trace=execve," + ",".join(SYSCALLS),
                    str(office.agent), line],
                   cwd=office.agent.parent, env=office.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False, timeout=300)
    calls, main = traced_calls(trace)
    counts = Counter((tid, name) for tid, name, _ in calls)
    most = Counter()
    most_elsewhere = Counter()
    for (tid, name), n in counts.items():
        most[name] = max(most[name], n)
        if tid != main:
            most_elsewhere[name] = max(most_elsewhere[name], n)
    points = [(name, n) for name in SYSCALLS for n in range(1, most[name] + 1)]
    elsewhere = {(name, n) for name in SYSCALLS for n in range(1, most_elsewhere[name] + 1)}
    # The calls of the other threads, by the paths they name: the main thread reaches the n-th call
    # of a syscall long before a worker does, so a worker's call is hit by its paths instead.
    on_workers = []
    for tid, name, call in calls:
        paths = [p for p in re.findall(r'"([^"\\]*)"', call) if p.startswith("/")]
        if tid != main and paths and (name, paths) not in on_workers:
            on_workers.append((name, paths))
    return points, elsewhere, on_workers


def killed_thread(trace, syscall):
    """'main' or 'worker' for the thread a killed run was killed on; None when it ran to its end."""
    _, main = traced_calls(trace)
    for text in Path(trace).read_text(errors="replace").splitlines():
        # The killed call never returns: "= ?", on its own line or on the line that resumes it.
        found = re.match(r"(\d+)\s+(?:(\w+)\(|<\.\.\. (\w+) resumed>).*= \?$", text.rstrip())
        if found and syscall in (found.group(2), found.group(3)):
            return "main" if found.group(1) == main else "worker"
    return None


def killed_on_paths(syscall, paths):
    """strace's options that kill the run at the first call of syscall that names one of the paths."""
    return [o for p in paths for o in ("-P", p)] + ["-e", f"inject={syscall}:signal=KILL:when=1"]


def killed_at(syscall, n):
    """strace's options that kill the run at the n-th call of syscall (of whichever thread makes it first)."""
    return ["-e", f"inject={syscall}:signal=KILL:when={n}"]


def sample(points, size):
    if size <= 0 or size >= len(points):
        return points
    step = len(points) / size
    return [points[int(i * step)] for i in range(size)]


def memory_folder():
    try:
        return "/dev/shm" if shutil.disk_usage("/dev/shm").free > 512 * 1024 * 1024 else None
    except OSError:
        return None


def main():
    here = Path(__file__).resolve().parent.parent
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--office", help="an office to work on (restored when the script ends); default: a new demo office")
    parser.add_argument("--build", default=os.environ.get("ZYM_BUILD_DIR", str(here / "build")),
                        help="the build folder with agent/ZymAgent and demo/zym-demo-office")
    parser.add_argument("--agent", help="the agent program; default: the office's programs/agent/ZymAgent, else the build's")
    parser.add_argument("--mailbox", type=int, default=1)
    parser.add_argument("--scratch", default=memory_folder(),
                        help="where the demo office and the copies are made (default /dev/shm when it has room: "
                             "syncs cost nothing there)")
    parser.add_argument("--runs", default=",".join(RUNS), help="which runs to kill: " + ", ".join(RUNS))
    parser.add_argument("--sample", type=int, default=40, help="kill points per run, spread evenly (default 40)")
    parser.add_argument("--full", action="store_true", help="every kill point")
    parser.add_argument("--rerun-killed", type=int, default=0,
                        help="for each kill point, also kill the next run at this many points of its own, "
                             "spread evenly (a run killed while it finishes what a killed run left)")
    parser.add_argument("--documents-on", help="make the demo office's document folders in this folder (another file "
                                               "system, so that filing moves files across file systems)")
    args = parser.parse_args()
    if not shutil.which("strace"):
        print("crash sweep skipped: strace is needed (apt-get install strace)")
        return SKIPPED
    if subprocess.run(["strace", "-f", "-qq", "-o", os.devnull, "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        print("crash sweep skipped: strace may not trace programs here")
        return SKIPPED

    scratch = Path(tempfile.mkdtemp(prefix="zym-crash-sweep-", dir=args.scratch))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    extra = []
    if args.office:
        root = Path(args.office).resolve()
        agent = Path(args.agent or root / "programs" / "agent" / "ZymAgent")
    else:
        root = scratch / "office"
        subprocess.run([str(Path(args.build) / "demo" / "zym-demo-office"), str(root)], check=True,
                       stdout=subprocess.DEVNULL)
        agent = root / "programs" / "agent" / "ZymAgent"
        shutil.copy2(args.agent or Path(args.build) / "agent" / "ZymAgent", agent)
        env["XDG_CONFIG_HOME"] = str(scratch / "config")
        # A workstation that has run the agent before has its work database; without it every
        # run would first copy the template and wait for the copy to settle.
        shutil.copy2(root / "server" / "ZymTemp.db", root / "programs" / "agent" / "ZymTemp.db")
        if args.documents_on:
            if os.stat(args.documents_on).st_dev == os.stat(scratch).st_dev:
                shutil.rmtree(scratch, ignore_errors=True)
                print("crash sweep skipped: " + args.documents_on + " is on the file system of " + str(scratch))
                return SKIPPED
            docs = Path(tempfile.mkdtemp(prefix="zym-documents-", dir=args.documents_on))
            extra.append(docs)
            moved = {}
            for old in (root / "documents", root / "server" / "Doc_Dump"):
                shutil.move(str(old), str(docs / old.name))
                moved[str(old) + "/"] = str(docs / old.name) + "/"
            with sqlite3.connect(root / "data" / "CrmData.db") as db:
                for old, new in moved.items():
                    db.execute("UPDATE Param SET ParamValue = ? || substr(ParamValue, ?) WHERE ParamValue LIKE ? || '%'",
                               (new, len(old) + 1, old))
    office = Office(root, agent, extra, env)
    office.snapshot(scratch / "start")

    failed = 0
    try:
        for name in args.runs.split(","):
            prepare, line = RUNS[name]
            line = line.format(mailbox=args.mailbox)
            office.restore(scratch / "start")
            for step in prepare:
                office.run(step.format(mailbox=args.mailbox))
            office.snapshot(scratch / "before")
            for _ in range(3):
                office.run(line)
            reference = state(office)
            baseline = check(office, reference)
            if baseline:
                print(f"{name}: the office is not sound even without a kill:", *baseline, sep="\n  ")
                failed += 1
                continue
            office.restore(scratch / "before")
            points, elsewhere, on_workers = kill_points(office, line, scratch)
            chosen = [(p, killed_at(*p)) for p in (points if args.full else sample(points, args.sample))]
            chosen += [((c, paths[-1]), killed_on_paths(c, paths))
                       for c, paths in (on_workers if args.full else sample(on_workers, args.sample))]
            print(f"{name}: {len(points)} kill points ({len(elsewhere)} reached by other threads than the main one) "
                  f"and {len(on_workers)} calls of other threads, trying {len(chosen)}", flush=True)
            tried = 0
            hits = Counter()
            for (syscall, n), options in chosen:
                office.restore(scratch / "before")
                trace = scratch / "killed.txt"
                # The program's own start (execve) is traced too: it tells the main thread.
                named = ["-P", str(office.agent)] if "-P" in options else []
                office.run(line, strace=["-e", "trace=execve," + syscall] + named + options, trace=trace)
                hits[killed_thread(trace, syscall)] += 1
                # With --rerun-killed the run after the killed one is killed too, at points of its own.
                again = [None]
                if args.rerun_killed > 0:
                    office.snapshot(scratch / "killed")
                    again = sample(kill_points(office, line, scratch)[0], args.rerun_killed)
                for point in again:
                    where = f"{syscall} #{n}"
                    if point:
                        office.restore(scratch / "killed")
                        office.run(line, strace=["-e", "trace=" + point[0]] + killed_at(*point))
                        where += f", then the next run at {point[0]} #{point[1]}"
                    office.run(line)
                    office.run(line)
                    tried += 1
                    faults = check(office, reference)
                    if faults:
                        failed += 1
                        print(f"  {name}: killed at {where}:", *faults, sep="\n    ", flush=True)
            print(f"{name}: killed on the main thread {hits['main']} times, on another thread {hits['worker']} times; "
                  f"{hits[None]} runs were not killed", flush=True)
            if args.rerun_killed > 0:
                print(f"{name}: {tried} kill points tried with the next run killed too", flush=True)
    finally:
        if args.office:
            office.restore(scratch / "start")
        shutil.rmtree(scratch, ignore_errors=True)
        for r in extra:
            shutil.rmtree(r, ignore_errors=True)
    print("crash sweep: " + ("no faults" if failed == 0 else f"{failed} kill points left faults"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
