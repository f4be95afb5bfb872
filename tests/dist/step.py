#!/usr/bin/python3 -IS
"""A stand-in for the command it is named after (a link to it in a
directory that PATH names alone), for test_publish.py: each call is a step,
NAME:K for the Kth call of NAME, which is the same step in every run,
whatever order the commands of a pipeline start in. Every step is logged,
one JSON object a line ({"step": "NAME:K", "argv": [...]}); at the step
STEP_AT, what STEP_DO says is done, then (but for a signal or a failure)
the command is run, with PATH as it was, so that what it runs (find's
-exec) is a step too.

  STEP_DIR   the log, STEP_DIR/log, and STEP_DIR/run
  STEP_PATH  the PATH of the commands themselves
  STEP_AT    NAME:K, or nothing
  STEP_DO    a JSON list:
             ["TERM"], ["INT"], ["KILL"]: that signal to the process group
             ["fail"]: the step fails, and the command is not run
             ["dir", PATH], ["file", PATH]: a directory, or a file that
             holds "mine", made at PATH (unless something is there)
             ["link", PATH, TARGET]: PATH made a symbolic link to TARGET,
             in one rename over what was there
             ["copy", FROM, TO]: FROM's bytes copied to TO
             ["immutable", PATH]: chattr +i PATH
             ["corrupt", GLOB]: a byte more at the end of every file that
             GLOB names, or that is under a directory it names
             ["run", ARG...]: ARG... run, without the descriptors of this
             one, its status and output into STEP_DIR/run as JSON
"""
import fcntl
import glob
import json
import os
import shutil
import signal
import subprocess
import sys


def log(name, argv):
    """This step, NAME:K, logged; it is returned."""
    with open(os.path.join(os.environ["STEP_DIR"], "log"), "a+", encoding="utf-8") as steps:
        # The calls of a pipeline count and log one at a time.
        fcntl.flock(steps, fcntl.LOCK_EX)
        steps.seek(0)
        count = 1 + sum(json.loads(line)["step"].rpartition(":")[0] == name for line in steps)
        step = f"{name}:{count}"
        steps.write(json.dumps({"step": step, "argv": argv}) + "\n")
    return step


def act(what, *args):
    """Does what STEP_DO says; False if the command is not to run."""
    # What runs here runs with the commands themselves.
    real = dict(os.environ, PATH=os.environ["STEP_PATH"])
    if what in ("TERM", "INT", "KILL"):
        number = getattr(signal, "SIG" + what)
        # Ended by it, as the command would be (Python's own SIGINT
        # handler would go on, or end it otherwise).
        if number != signal.SIGKILL:
            signal.signal(number, signal.SIG_DFL)
        os.killpg(os.getpgrp(), number)
        return False
    if what == "fail":
        return False
    if what == "dir" and not os.path.lexists(args[0]):
        os.mkdir(args[0])
    elif what == "file" and not os.path.lexists(args[0]):
        with open(args[0], "w", encoding="utf-8") as made:
            made.write("mine\n")
    elif what == "link":
        os.symlink(args[1], args[0] + ".new")
        os.replace(args[0] + ".new", args[0])
    elif what == "copy":
        shutil.copyfile(args[0], args[1])
    elif what == "immutable":
        subprocess.run(["chattr", "+i", args[0]], check=True, env=real)
    elif what == "corrupt":
        for top in glob.glob(args[0]):
            files = [top] if os.path.isfile(top) else [os.path.join(d, n) for d, _, ns in os.walk(top) for n in ns]
            for path in files:
                with open(path, "ab") as damaged:
                    damaged.write(b"\n")
    elif what == "run":
        run = subprocess.run(list(args), capture_output=True, text=True, env=real)
        with open(os.path.join(os.environ["STEP_DIR"], "run"), "w", encoding="utf-8") as result:
            json.dump({"status": run.returncode, "out": run.stdout, "err": run.stderr}, result)
    return True


def main():
    name = os.path.basename(sys.argv[0])
    argv = sys.argv[1:]
    step = log(name, argv)
    if step == os.environ.get("STEP_AT") and not act(*json.loads(os.environ["STEP_DO"])):
        sys.exit(1)
    command = shutil.which(name, path=os.environ["STEP_PATH"])
    os.execv(command, [name] + argv)


main()
