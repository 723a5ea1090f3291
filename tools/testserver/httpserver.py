#!/usr/bin/env python3
"""A small HTTP server for tests of the client's download, request and upload
tasks. It is written from the HTTP protocol alone (Python's http.server), so a
test that passes against it does not merely agree with the client's own code.

    python3 tools/testserver/httpserver.py [--max-seconds N] [--ignore-stdin] FOLDER

It binds 127.0.0.1 on a free port and prints "PORT <n>" as its first line
(flushed). It stops when stdin closes (a parent test closes the pipe), or
after --max-seconds (default 60), whichever comes first.

Routes (GET unless marked otherwise):

  /files/<path>             the file FOLDER/<path>; 404 when missing or when
                            the path would leave FOLDER
  /slow?bytes=N&ms=M        N bytes of the pattern below, sent in 1 KiB
                            chunks with M ms between chunks
  /big?bytes=N              N bytes of the pattern at once
  /status/<code>            that status with the body "status <code>"
                            (no body for 204 and 304)
  /redirect?to=<target>     302 to <target> (taken as given)
  /loop/<n>                 302 to /loop/<n+1>, for ever
  /gzip                     a text body sent gzip-encoded (Content-Encoding)
  /nul                      a body with NUL bytes inside and at the end
  /echo?<query>             the raw query string (still percent-encoded) as
                            the body
  /stall                    announces 100000 bytes, sends 16, then sends
                            nothing more until the client goes away or the
                            server stops
  /close                    announces 100000 bytes, sends 1000, then closes
                            the connection
  /endless[/<anything>]     200 with no length, the pattern without end, until
                            the client goes away or the server stops
  /hits/<route>             how many requests the route (first path segment,
                            e.g. "loop", "put") has served, as decimal text

Resource routes: each serves the file FOLDER/<path> (404 when missing or
outside FOLDER), records "<path>?<query>" and counts the requests running at
once, per route (a request stops counting just before its answer is written,
so a client that starts the next one on reading it is never counted twice):

  /res/<path>               the file
  /flaky/<k>/<path>         503 for the first k requests of <path>, then the file
  /slowflaky/<k>/<path>     as flaky, but each 503 comes after 500 ms: later
                            requests are surely queued behind the failing ones
  /truncate/<path>          announces the file's length, sends half, closes
  /slowfile/<ms>/<path>     waits ms (at most 10000), then the file
  /empty/<path>             200 with an empty body when the file exists
  /cutclose/<path>          200 with no length (the body ends with the
                            connection), half the file, then closes
  /html/<path>              200 with an HTML page instead of the file, when
                            the file exists
  /requests/<route>         the recorded "<path>?<query>" lines of the route,
                            in arrival order
  /maxactive/<route>        the most requests of the route that ran at once
  PUT /put/<name>?status=S&reply=R
                            stores exactly the received body in
                            FOLDER/uploads/<name> (Content-Length or chunked),
                            then answers status S (default 201) with the body
                            "stored <n>" or, with reply=R, R pattern bytes;
                            no body for 204
  PUT /redirect307?to=<target>
                            reads the body, then answers 307 to <target>
                            (the client sends the body again there)

Pattern byte k is (k * 7 + k // 251) & 0xFF, so tests can rebuild any body.
"""

import argparse
import gzip
import http.server
import os
import select
import sys
import threading
import time
import urllib.parse

POLL_SECONDS = 0.1
MAX_BODY = 64 * 1024 * 1024
MAX_SLOW_CHUNKS = 100_000

GZIP_TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 64
HTML_PAGE = (b"<!DOCTYPE html>\n<html><head><title>Not here</title></head>"
             b"<body><p>The page you asked for has moved.</p></body></html>\n")
# One whole period of the pattern (251 * 256 bytes), so the stream repeating it
# is still the pattern.
ENDLESS_CHUNK = 251 * 256
NUL_BODY = b"abc\x00def\x00\x00ghi" + bytes(range(256)) + b"\x00"


def pattern(n, start=0):
    return bytes(((k * 7 + k // 251) & 0xFF) for k in range(start, start + n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "dorv-testserver/1"

    def log_message(self, fmt, *args):  # keep the test output clean
        if self.server.verbose:
            sys.stderr.write("httpserver: " + (fmt % args) + "\n")

    # -- helpers -----------------------------------------------------------

    def _count(self, route):
        with self.server.lock:
            self.server.hits[route] = self.server.hits.get(route, 0) + 1

    def _send(self, code, body=b"", headers=None, with_body=True):
        self.send_response(code)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if with_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body and body:
            self.wfile.write(body)

    def _split(self):
        parts = urllib.parse.urlsplit(self.path)
        segs = [s for s in parts.path.split("/") if s]
        return parts, segs, urllib.parse.parse_qs(parts.query)

    def _int(self, qs, name, default, lo, hi):
        try:
            v = int(qs.get(name, [default])[0])
        except ValueError:
            v = default
        return max(lo, min(hi, v))

    def _wait_for_client_or_stop(self):
        # Bounded by the server's own lifetime; ends early when the client
        # closes (the socket turns readable with nothing to read).
        for _ in range(int(self.server.max_seconds / POLL_SECONDS) + 1):
            if self.server.stop.is_set():
                return
            r, _, _ = select.select([self.connection], [], [], POLL_SECONDS)
            if r:
                try:
                    if not self.connection.recv(4096):
                        return
                except OSError:
                    return

    def _resource(self, route, segs, parts):
        # Resource routes: /<route>[/<arg>]/<path>.
        args = 1 if route in ("flaky", "slowflaky", "slowfile") else 0
        if len(segs) < 2 + args or (args and not segs[1].isdigit()):
            self._send(404, b"not found")
            return
        arg = int(segs[1]) if args else 0
        rel = urllib.parse.unquote("/".join(segs[1 + args:]))
        with self.server.lock:
            self.server.requests.setdefault(route, []).append(rel + "?" + parts.query)
            active = self.server.active.get(route, 0) + 1
            self.server.active[route] = active
            self.server.max_active[route] = max(active, self.server.max_active.get(route, 0))
            seen = self.server.per_path.get((route, rel), 0) + 1
            self.server.per_path[(route, rel)] = seen
        counted = True

        def done():
            nonlocal counted
            if counted:
                counted = False
                with self.server.lock:
                    self.server.active[route] -= 1

        try:
            root = os.path.realpath(self.server.folder)
            full = os.path.realpath(os.path.join(root, rel))
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                done()
                self._send(404, b"not found")
                return
            if route in ("flaky", "slowflaky") and seen <= arg:
                if route == "slowflaky":
                    self.server.stop.wait(0.5)
                done()
                self._send(503, b"try again")
                return
            if route == "slowfile":
                self.server.stop.wait(min(arg, 10_000) / 1000.0)
            done()
            with open(full, "rb") as f:
                body = f.read()
            if route == "empty":
                body = b""
            if route == "html":
                body = HTML_PAGE
            if route == "cutclose":
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            if route == "truncate":
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
                return
            self._send(200, body, {"Content-Type": "application/octet-stream"})
        finally:
            done()

    # -- GET ---------------------------------------------------------------

    def do_GET(self):
        parts, segs, qs = self._split()
        route = segs[0] if segs else ""
        self._count(route)
        if route in ("res", "flaky", "slowflaky", "truncate", "slowfile", "empty", "cutclose", "html"):
            self._resource(route, segs, parts)
        elif route == "requests" and len(segs) == 2:
            with self.server.lock:
                lines = list(self.server.requests.get(segs[1], []))
            self._send(200, "".join(l + "\n" for l in lines).encode())
        elif route == "maxactive" and len(segs) == 2:
            with self.server.lock:
                n = self.server.max_active.get(segs[1], 0)
            self._send(200, str(n).encode())
        elif route == "files":
            rel = urllib.parse.unquote("/".join(segs[1:]))
            root = os.path.realpath(self.server.folder)
            full = os.path.realpath(os.path.join(root, rel))
            if not rel or not full.startswith(root + os.sep) or not os.path.isfile(full):
                self._send(404, b"not found")
                return
            with open(full, "rb") as f:
                self._send(200, f.read(), {"Content-Type": "application/octet-stream"})
        elif route == "slow":
            n = self._int(qs, "bytes", 4096, 0, MAX_BODY)
            ms = self._int(qs, "ms", 10, 0, 10_000)
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            sent = 0
            for _ in range(MAX_SLOW_CHUNKS):
                if sent >= n or self.server.stop.is_set():
                    break
                chunk = pattern(min(1024, n - sent), sent)
                self.wfile.write(chunk)
                self.wfile.flush()
                sent += len(chunk)
                time.sleep(ms / 1000.0)
        elif route == "big":
            n = self._int(qs, "bytes", 65536, 0, MAX_BODY)
            self._send(200, pattern(n))
        elif route == "status" and len(segs) == 2 and segs[1].isdigit():
            code = max(200, min(599, int(segs[1])))
            self._send(code, b"status %d" % code, with_body=code not in (204, 304))
        elif route == "redirect":
            target = qs.get("to", ["/"])[0]
            self._send(302, b"", {"Location": target})
        elif route == "loop" and len(segs) == 2 and segs[1].isdigit():
            self._send(302, b"", {"Location": "/loop/%d" % (int(segs[1]) + 1)})
        elif route == "gzip":
            self._send(200, gzip.compress(GZIP_TEXT), {"Content-Encoding": "gzip", "Content-Type": "text/plain"})
        elif route == "nul":
            self._send(200, NUL_BODY)
        elif route == "echo":
            self._send(200, parts.query.encode("latin-1"))
        elif route == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(pattern(16))
            self.wfile.flush()
            self._wait_for_client_or_stop()
            self.close_connection = True
        elif route == "close":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(pattern(1000))
            self.wfile.flush()
            self.close_connection = True
        elif route == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Connection", "close")
            self.end_headers()
            chunk = pattern(ENDLESS_CHUNK)
            deadline = time.monotonic() + self.server.max_seconds
            while not self.server.stop.is_set() and time.monotonic() < deadline:
                self.wfile.write(chunk)
            self.close_connection = True
        elif route == "hits" and len(segs) == 2:
            with self.server.lock:
                n = self.server.hits.get(segs[1], 0)
            self._send(200, str(n).encode())
        else:
            self._send(404, b"not found")

    # -- PUT ---------------------------------------------------------------

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            out = bytearray()
            for _ in range(1_000_000):
                line = self.rfile.readline(1024)
                size = int(line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline(1024)
                    break
                out += self.rfile.read(size)
                self.rfile.readline(1024)
                if len(out) > MAX_BODY:
                    raise ValueError("body too large")
            return bytes(out)
        length = int(self.headers.get("Content-Length", "0"))
        if length < 0 or length > MAX_BODY:
            raise ValueError("bad length")
        data = self.rfile.read(length)
        return data

    def do_PUT(self):
        parts, segs, qs = self._split()
        route = segs[0] if segs else ""
        self._count(route)
        if route == "redirect307":
            # Read first, so the connection stays usable for the next request.
            try:
                self._read_body()
            except ValueError:
                self.close_connection = True
            self._send(307, b"", {"Location": qs.get("to", ["/"])[0]})
            return
        if route != "put" or len(segs) != 2 or "/" in segs[1] or segs[1] in (".", ".."):
            self._send(404, b"not found")
            self.close_connection = True
            return
        try:
            data = self._read_body()
        except ValueError:
            self._send(400, b"bad body")
            self.close_connection = True
            return
        folder = os.path.join(self.server.folder, "uploads")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, segs[1]), "wb") as f:
            f.write(data)
        code = self._int(qs, "status", 201, 200, 599)
        reply = self._int(qs, "reply", -1, -1, MAX_BODY)
        body = pattern(reply) if reply >= 0 else b"stored %d" % len(data)
        self._send(code, body, with_body=code not in (204, 304))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Many transfers connect at once (the benchmark starts 200).
    request_queue_size = 256

    def handle_error(self, request, client_address):
        # Clients that hang up early (cancelled or timed-out transfers) are
        # part of the tests; anything else is still reported.
        exc = sys.exc_info()[1]
        if isinstance(exc, (BrokenPipeError, ConnectionResetError, ConnectionAbortedError)):
            return
        super().handle_error(request, client_address)


def watch_stdin(stop):
    try:
        while sys.stdin.buffer.read1(4096):
            pass
    except Exception:  # no usable stdin counts as closed
        pass
    stop.set()


def main(argv=None):
    p = argparse.ArgumentParser(description="HTTP server for the client's HTTP task tests")
    p.add_argument("folder")
    p.add_argument("--max-seconds", type=float, default=60.0)
    p.add_argument("--ignore-stdin", action="store_true")
    p.add_argument("--verbose", action="store_true")
    opts = p.parse_args(argv)
    if not 0 < opts.max_seconds <= 3600:
        p.error("--max-seconds must be in (0, 3600]")
    if not os.path.isdir(opts.folder):
        p.error("folder does not exist: " + opts.folder)

    srv = Server(("127.0.0.1", 0), Handler)
    srv.folder = opts.folder
    srv.max_seconds = opts.max_seconds
    srv.verbose = opts.verbose
    srv.stop = threading.Event()
    srv.lock = threading.Lock()
    srv.hits = {}
    srv.requests = {}
    srv.active = {}
    srv.max_active = {}
    srv.per_path = {}
    sys.stdout.write("PORT %d\n" % srv.server_address[1])
    sys.stdout.flush()

    if not opts.ignore_stdin:
        threading.Thread(target=watch_stdin, args=(srv.stop,), daemon=True).start()
    threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": POLL_SECONDS}, daemon=True).start()
    deadline = time.monotonic() + opts.max_seconds
    for _ in range(int(opts.max_seconds / POLL_SECONDS) + 100):
        if srv.stop.wait(POLL_SECONDS) or time.monotonic() >= deadline:
            break
    srv.stop.set()
    srv.shutdown()
    srv.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
