#!/usr/bin/env python3
"""Runs one script-level case with the real program and checks the outcome.

The case folder holds scripts/main.lua and its fixtures, and expect.json:
  status     expected exit status (default 0)
  sanitized_status
             {sanitizer: status}: the status instead when the program is
             built with that sanitizer (DORV_SANITIZE: "address", "thread"),
             whose own report of a fatal signal ends the process
  log        regular expressions that must all match the log file
  in_order   regular expressions that must match in this order
  absent     regular expressions that must not match
  error_lines
             regular expressions of the error lines the case provokes: every
             log line holding "ERROR", "error:" or "stack traceback" fails the
             case unless one of these matches it (the default is none, so a
             case that expects no error line needs no key)
  max_count  {regex: n}: at most n matching lines
  count      {regex: n}: exactly n matching lines
  timeout    seconds before the run counts as hung (default 30)
  servers    {NAME: [script, args...]}: test servers started before the run
             (scripts under tools/testserver/); each prints "PORT <n>" first,
             which the program sees as the environment variable NAME_PORT;
             their output is checked with server_log {NAME: [regex...]}
  files      {path: text}: files written under the data folder before the run
  settings   an object written as settings.json beside the program
  packages   {path: [mkpackage args...]}: packages made with tools/mkpackage.py
             from folders of the case, written under the data folder
  cwd_files  {regex: n}: exactly n files in the working folder match, after the run
  cwd_magic  {regex: text}: every matching file of the working folder starts with text
  env        {NAME: value}: environment variables of the run
  console    true when the case talks to the program's console on its fixed
             port: the run waits until the port can be bound (it lies in the
             ephemeral range, so an outgoing connection of another test may
             hold it in TIME_WAIT for up to a minute), and runs again
             when the program still could not listen on it

The program runs headless from a temporary installation:
  <tmp>/bin/dorv (a copy), <tmp>/assets/<case files>, working folder <tmp>;
  tests/lua/support/ goes to <tmp>/assets/support/, so a case may require
  "support/console" and "support/record".
"""
import json
import os
import select
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time


REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# Lua modules every case may require ("support/console", "support/record").
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support")

# What marks a line of the log as an error report: the engine's and the
# widgets' "ERROR" lines, the codec's "... error:" lines and Lua's tracebacks.
ERROR_MARK = re.compile(r"ERROR|error:|stack traceback")


def unexpected_error_lines(log, allowed):
    """The lines of the log that report an error none of the allowed patterns matches."""
    patterns = [re.compile(p) for p in allowed]
    return [line for line in log.splitlines()
            if ERROR_MARK.search(line) and not any(p.search(line) for p in patterns)]


def start_server(name, argv, workdir):
    script = os.path.join(REPO, "tools", "testserver", argv[0])
    out = open(os.path.join(workdir, name + ".out"), "w+b")
    proc = subprocess.Popen([sys.executable, script] + argv[1:], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=out, cwd=workdir)
    ready, _, _ = select.select([proc.stdout], [], [], 10)
    line = proc.stdout.readline().decode() if ready else ""
    if not line.startswith("PORT "):
        proc.kill()
        raise RuntimeError(f"server {name} did not report its port: {line!r}")
    return proc, int(line.split()[1])


CONSOLE_PORT = 49492
RETRY = "retry"


def wait_for_console_port(limit=75.0):
    """Waits until 127.0.0.1:CONSOLE_PORT can be bound as the program binds it."""
    start = time.monotonic()
    while True:
        probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", CONSOLE_PORT))
            waited = time.monotonic() - start
            if waited > 1:
                print(f"note: waited {waited:.0f} s for port {CONSOLE_PORT} to be free")
            return True
        except OSError:
            if time.monotonic() - start > limit:
                print(f"FAIL: port {CONSOLE_PORT} stayed in use for {limit:.0f} s")
                return False
            time.sleep(0.5)
        finally:
            probe.close()


def main():
    dorv, case = sys.argv[1], sys.argv[2]
    with open(os.path.join(case, "expect.json"), encoding="utf-8") as f:
        expect = json.load(f)

    root = tempfile.mkdtemp(prefix="dorv-case-")
    servers = {}
    try:
        bindir = os.path.join(root, "bin")
        os.makedirs(bindir)
        exe = os.path.join(bindir, "dorv")
        shutil.copy2(dorv, exe)
        shutil.copytree(case, os.path.join(root, "assets"),
                        ignore=shutil.ignore_patterns("expect.json"))
        shutil.copytree(SUPPORT, os.path.join(root, "assets", "support"))
        if "settings" in expect:
            with open(os.path.join(bindir, "settings.json"), "w", encoding="utf-8") as f:
                json.dump(expect["settings"], f)
        for rel, args in expect.get("packages", {}).items():
            out = os.path.join(bindir, "files", rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            argv = [a if not a.startswith("case:") else os.path.join(case, a[5:]) for a in args]
            subprocess.run([sys.executable, os.path.join(REPO, "tools", "mkpackage.py")] + argv + [out],
                           check=True, stdout=subprocess.DEVNULL)
        for rel, text in expect.get("files", {}).items():
            path = os.path.join(bindir, "files", rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

        if expect.get("console") and not wait_for_console_port():
            return 1
        env = dict(os.environ, DORV_HEADLESS="1")
        env.update(expect.get("env", {}))
        for name, argv in expect.get("servers", {}).items():
            proc, port = start_server(name, argv, root)
            servers[name] = proc
            env[name.upper() + "_PORT"] = str(port)
        try:
            proc = subprocess.run([exe], cwd=root, env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=expect.get("timeout", 30))
        except subprocess.TimeoutExpired as e:
            out = (e.stdout or b"").decode("utf-8", "replace")
            print(out[-4000:])
            print("FAIL: the program did not end in time")
            return 1
        out = proc.stdout.decode("utf-8", "replace")
        server_out = {}
        for name, server in servers.items():
            try:
                rest, _ = server.communicate(input=b"", timeout=10)  # closing stdin ends it
            except subprocess.TimeoutExpired:
                server.kill()
                rest, _ = server.communicate()
            server_out[name] = rest.decode("utf-8", "replace")
        log_path = os.path.join(root, "dorv.log")
        log = ""
        if os.path.exists(log_path):
            with open(log_path, encoding="utf-8", errors="replace") as f:
                log = f.read()

        failures = []
        want = expect.get("status", 0)
        want = expect.get("sanitized_status", {}).get(os.environ.get("DORV_SANITIZE", ""), want)
        if proc.returncode != want:
            failures.append(f"exit status {proc.returncode}, expected {want}")
        for pattern in expect.get("log", []):
            if not re.search(pattern, log, re.M):
                failures.append(f"log lacks /{pattern}/")
        pos = 0
        for pattern in expect.get("in_order", []):
            m = re.compile(pattern, re.M).search(log, pos)
            if not m:
                failures.append(f"log lacks /{pattern}/ after offset {pos}")
                break
            pos = m.end()
        for name, patterns in expect.get("server_log", {}).items():
            for pattern in patterns:
                if not re.search(pattern, server_out.get(name, ""), re.M):
                    failures.append(f"server {name} output lacks /{pattern}/:\n{server_out.get(name, '')[-2000:]}")
        for pattern in expect.get("absent", []):
            if re.search(pattern, log, re.M):
                failures.append(f"log has /{pattern}/")
        unexpected = unexpected_error_lines(log, expect.get("error_lines", []))
        if unexpected:
            shown = "\n  ".join(unexpected[:20])
            failures.append(f"{len(unexpected)} error lines the case does not expect:\n  {shown}")
        for pattern, n in expect.get("count", {}).items():
            got = len(re.findall(pattern, log, re.M))
            if got != n:
                failures.append(f"/{pattern}/ matched {got} times, expected {n}")
        for pattern, n in expect.get("max_count", {}).items():
            got = len(re.findall(pattern, log, re.M))
            if got > n:
                failures.append(f"/{pattern}/ matched {got} times, at most {n} expected")

        left = sorted(os.listdir(root))
        for pattern, n in expect.get("cwd_files", {}).items():
            got = [name for name in left if re.fullmatch(pattern, name)]
            if len(got) != n:
                failures.append(f"{len(got)} files match /{pattern}/ in the working folder, expected {n}: {got}")
        for pattern, magic in expect.get("cwd_magic", {}).items():
            for name in left:
                if re.fullmatch(pattern, name):
                    with open(os.path.join(root, name), "rb") as f:
                        head = f.read(len(magic))
                    if head != magic.encode("latin-1"):
                        failures.append(f"{name} starts with {head!r}, expected {magic!r}")

        if failures and expect.get("console") and "Console: cannot listen" in log:
            # Another test's connection took the port between the wait and
            # the program's bind: the case did not run as meant, so it runs again.
            return RETRY
        if failures:
            print(log[-6000:])
            # A sanitizer writes its report to standard error, not the log.
            report = re.search(r"^==\d+==.*", out, re.M | re.S)
            if report:
                print(report.group(0)[-6000:])
            for f in failures:
                print("FAIL:", f)
            return 1
        if os.environ.get("DORV_CASE_SHOW_LOG"):
            print(log)
        print("ok")
        return 0
    finally:
        for server in servers.values():
            if server.poll() is None:
                server.kill()
                server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    for attempt in range(3):
        result = main()
        if result != RETRY:
            sys.exit(result)
        print(f"note: the console could not listen on port {CONSOLE_PORT}; running the case again")
    print("FAIL: the console could not listen in three runs")
    sys.exit(1)
