#!/usr/bin/env python3
"""A scriptable game server for tests of the client's network code.

It speaks the game's TCP wire format (16-byte frame header, CRC-16/KERMIT
checksums, optional key handshake) and is written from that format alone, so
a test that passes against it does not just agree with the client's own code.

    python3 tools/testserver/gameserver.py [options]

  --handshake / --no-handshake   run the key handshake on every accepted
                                 connection (default: off; the key is then
                                 all zero)
  --addend 0xNNNNNNNN            connection-key addend shared with the client
                                 (default 0; pass the client's setting)
  --nonce 0xNNNNNNNN             fixed server nonce instead of a random one
                                 (for reproducible tests)
  --actions "a;b;c"              what to do on each connection, in order
                                 (default "echo")
  --script FILE                  the same, read from a file: one or more
                                 actions per line, ';' also separates, '#'
                                 starts a comment
  --max-seconds N                stop after N seconds (default 30)
  --check-headers / --no-check-headers
                                 verify every incoming frame header
                                 (default: on)
  --log-frames                   print a RECV line for every frame received
  --max-conns N                  accept at most N connections (default 32);
                                 later ones are closed at once
  --ignore-stdin                 do not stop when stdin closes (for running
                                 it by hand with stdin at /dev/null)

Standard output, one event per line, flushed at once:

  PORT <n>                       always the first line: the listening port on
                                 127.0.0.1
  ACCEPT <conn#>                 a connection arrived (numbered from 1)
  HANDSHAKE OK <conn#>           the client's reply matched
  BAD HANDSHAKE                  the client's reply did not match; the
                                 connection is closed
  HANDSHAKE INCOMPLETE <conn#>   the peer closed or time ran out mid-handshake
  BAD HEADER <reason>            an incoming frame failed a check; the
                                 connection is closed
  RECV <len> <hex>               a frame arrived (with --log-frames or after
                                 the recvlog action): body length and the hex
                                 of its first 16 body bytes ("-" when empty)
  FLOOD <conn#> <frames>         a flood action ended
  DONE <conn#> <good frames>     a connection ended; the number of incoming
                                 frames that passed the checks (all frames
                                 with --no-check-headers)
  REFUSED <conn#>                over --max-conns
  EXIT                           the server is stopping

Actions (each connection runs the whole list on its own thread):

  echo            echo every received body back as a frame until the peer
                  closes or time runs out
  echo N          echo N frames, then go on
  send N SIZE     send N frames of SIZE bytes: body bytes 0-1 = the frame
                  index i (u16 little-endian), body byte k (k >= 2) =
                  (i*7 + k) & 0xFF; a SIZE below 2 keeps only the first SIZE
                  bytes of the index
  split           send one frame (body "split-frame") one byte per write,
                  with short pauses
  coalesce        send two frames (bodies "first", "second") in one write
  empty           send one frame with a 0-byte body
  closehead       write the first 7 bytes of a header, then close
  closebody       write a header announcing 100 body bytes, 10 of them, then
                  close
  reset           close with SO_LINGER 0, so the client sees a reset
  stall S         neither read nor write for S seconds (may be fractional)
  garbage         write a 16-byte header with a random wrong mark and length
                  0xFFFF, then 100 random bytes
  close           close the connection (orderly: FIN first)
  wait N          read N frames without answering
  recvlog         from here on print a RECV line for each received frame
  flood S SIZE    for S seconds (may be fractional) write frames of SIZE
                  bytes as fast as the client takes them (body as for send,
                  the index counting on from 0 and wrapping at 65,536), then
                  print FLOOD <conn#> <frames written>; what the client sends
                  meanwhile is not read

When the list ends with the connection still open, the server keeps reading
(checking and counting frames, answering nothing) until the peer closes or
time runs out, so the client decides when the connection ends.

The server stops by itself after --max-seconds, or as soon as stdin closes, so
a parent test ends it by closing the pipe. Exit status: 0, or 2 for bad
arguments.
"""

import argparse
import os
import random
import select
import socket
import struct
import sys
import threading
import time

HEADER_SIZE = 16
MARK = 0xCCEE
# The client reads at most this much per call; reading the same way keeps our
# cutting logic under the same kind of chunking.
READ_CHUNK = 2048
# Short socket timeouts let every blocking call notice the stop flag quickly.
POLL_SECONDS = 0.1
SPLIT_PAUSE_SECONDS = 0.005
DRAIN_QUIET_SECONDS = 0.2
# Hard caps on loops that the clock already bounds, in case the clock is odd.
MAX_FRAMES_PER_CONN = 1_000_000
MAX_ACTIONS = 10_000
# Frames per write of a flood: one whole turn of the 16-bit frame counter.
FLOOD_BLOCK_FRAMES = 65536


def _crc16_table():
    # Reflected form of polynomial 0x1021 (0x8408): the same checksum as the
    # MSB-first form with bit-reversed input and output, without the reversals.
    table = []
    for i in range(256):
        crc = i
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
        table.append(crc)
    return table


_CRC_TABLE = _crc16_table()


def crc16(data):
    """CRC-16/KERMIT: poly 0x1021 reflected, init 0, no final XOR."""
    crc = 0
    for b in data:
        crc = (crc >> 8) ^ _CRC_TABLE[(crc ^ b) & 0xFF]
    return crc


def derive_key(client_value, nonce, addend):
    """The 4 key bytes both ends derive from the handshake values."""
    key = (client_value + (client_value ^ nonce) + addend) & 0xFFFFFFFF
    return struct.pack("<I", key)


def build_frame(body, counter, key):
    """Header + body as the client frames it; counter is the sender's u16."""
    hdr = bytearray(HEADER_SIZE)
    struct.pack_into("<HHHH", hdr, 0, MARK, len(body), crc16(body), counter & 0xFFFF)
    # Stored as 32 bits on purpose: bytes 8-9 get the zero high half, which is
    # what keeps the reserved area zero on the wire.
    struct.pack_into("<I", hdr, 6, crc16(hdr))
    for i in range(4):
        hdr[4 + i] ^= key[i]
    return bytes(hdr) + bytes(body)


def send_pattern_body(index, size):
    full = struct.pack("<H", index & 0xFFFF) + bytes(
        (index * 7 + k) & 0xFF for k in range(2, max(size, 2)))
    return full[:size]


class Output:
    """Whole lines only, flushed at once: a parent reads them as events."""

    def __init__(self):
        self._lock = threading.Lock()

    def line(self, text):
        with self._lock:
            try:
                sys.stdout.write(text + "\n")
                sys.stdout.flush()
            except (BrokenPipeError, ValueError):
                pass  # the parent stopped listening; nothing left to tell


class ConnEnd(Exception):
    """The connection cannot go on (peer closed, time up, check failed)."""


class Connection:
    def __init__(self, sock, number, opts, out, stop, deadline):
        self.sock = sock
        self.number = number
        self.opts = opts
        self.out = out
        self.stop = stop
        self.deadline = deadline
        self.key = bytes(4)
        self.buf = bytearray()
        self.recv_counter = 0
        self.send_counter = 0
        self.good = 0
        self.log_frames = opts.log_frames
        self.closed = False

    # ---- time ----

    def _time_left(self):
        return self.deadline - time.monotonic()

    def _check_time(self):
        if self.stop.is_set() or self._time_left() <= 0:
            raise ConnEnd("time")

    # ---- reading ----

    def _fill(self):
        """Append one chunk to the buffer; ConnEnd on close, error or time."""
        # Each pass waits at most POLL_SECONDS, so the cap is only a backstop.
        for _ in range(int(self.opts.max_seconds / POLL_SECONDS) + 100):
            self._check_time()
            try:
                chunk = self.sock.recv(READ_CHUNK)
            except socket.timeout:
                continue
            except OSError as exc:
                raise ConnEnd("error %s" % exc)
            if not chunk:
                raise ConnEnd("eof")
            self.buf += chunk
            return
        raise ConnEnd("time")

    def _need(self, n, what):
        # Bounded by n: each _fill adds at least one byte or raises.
        for _ in range(n + 1):
            if len(self.buf) >= n:
                return
            try:
                self._fill()
            except ConnEnd as end:
                if str(end) == "eof" and self.buf and self.opts.check_headers:
                    self.out.line("BAD HEADER truncated %s: %d of %d bytes"
                                  % (what, len(self.buf), n))
                raise
        if len(self.buf) < n:
            raise ConnEnd("short")

    def read_exact(self, n, what):
        self._need(n, what)
        data = bytes(self.buf[:n])
        del self.buf[:n]
        return data

    def _bad(self, reason):
        self.out.line("BAD HEADER %s" % reason)
        raise ConnEnd("bad header")

    def read_frame(self):
        """Next incoming body, after the header checks."""
        self._need(HEADER_SIZE, "header")
        hdr = bytes(self.buf[:HEADER_SIZE])
        mark, length, body_sum_x, head_sum_x = struct.unpack_from("<HHHH", hdr)
        check = self.opts.check_headers
        # Mark and reserved bytes are judged before waiting for the body: a
        # broken header may announce a body that never comes.
        if check and mark != MARK:
            self._bad("mark 0x%04x" % mark)
        if check and hdr[8:16] != bytes(8):
            self._bad("reserved bytes %s" % hdr[8:16].hex())
        self._need(HEADER_SIZE + length, "body")
        body = bytes(self.buf[HEADER_SIZE:HEADER_SIZE + length])
        del self.buf[:HEADER_SIZE + length]
        counter = self.recv_counter
        self.recv_counter = (counter + 1) & 0xFFFF
        if self.log_frames:
            self.out.line("RECV %d %s" % (length, body[:16].hex() or "-"))
        if check:
            k0, k1, k2, k3 = self.key
            body_sum = crc16(body)
            got_body = body_sum_x ^ (k0 | (k1 << 8))
            if got_body != body_sum:
                self._bad("body checksum 0x%04x, expected 0x%04x (frame %d)"
                          % (got_body, body_sum, counter))
            plain = bytearray(HEADER_SIZE)
            struct.pack_into("<HHHH", plain, 0, MARK, length, body_sum, counter)
            head_sum = crc16(plain)
            got_head = head_sum_x ^ (k2 | (k3 << 8))
            if got_head != head_sum:
                self._bad("header checksum 0x%04x, expected 0x%04x (frame %d)"
                          % (got_head, head_sum, counter))
        self.good += 1
        return body

    # ---- writing ----

    def frame(self, body):
        data = build_frame(body, self.send_counter, self.key)
        self.send_counter = (self.send_counter + 1) & 0xFFFF
        return data

    def write(self, data):
        self._check_time()
        try:
            # Bounded by the socket timeout per chunk; a client that never
            # reads fails the test instead of hanging it.
            self.sock.settimeout(max(1.0, min(5.0, self._time_left())))
            self.sock.sendall(data)
        except OSError as exc:
            raise ConnEnd("write error %s" % exc)
        finally:
            try:
                self.sock.settimeout(POLL_SECONDS)
            except OSError:
                pass

    # ---- closing ----

    def close(self, reset=False):
        if self.closed:
            return
        self.closed = True
        try:
            if reset:
                self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                     struct.pack("ii", 1, 0))
            else:
                # FIN first, then drain: closing with unread bytes would make
                # the kernel send a reset instead of an orderly close.
                self.sock.shutdown(socket.SHUT_WR)
                self._drain(1.0)
        except OSError:
            pass
        try:
            self.sock.close()
        except OSError:
            pass

    def _drain(self, seconds):
        # Only until the receive queue is empty (a short quiet spell), not
        # until the peer closes: what matters is that close() finds no unread
        # bytes, and a client that waits for our DONE line would stall us.
        end = min(time.monotonic() + seconds, self.deadline)
        quiet_end = time.monotonic() + DRAIN_QUIET_SECONDS
        self.sock.settimeout(DRAIN_QUIET_SECONDS / 4)
        for _ in range(int(seconds / (DRAIN_QUIET_SECONDS / 4)) + 10):
            now = time.monotonic()
            if self.stop.is_set() or now >= end or now >= quiet_end:
                return
            try:
                if not self.sock.recv(READ_CHUNK):
                    return
                quiet_end = time.monotonic() + DRAIN_QUIET_SECONDS
            except socket.timeout:
                continue
            except OSError:
                return

    # ---- handshake ----

    def handshake(self):
        """Server side of the key handshake; False when it failed."""
        try:
            client_value, = struct.unpack("<I", self.read_exact(4, "client value"))
            if self.opts.nonce is not None:
                nonce = self.opts.nonce
            else:
                nonce = random.SystemRandom().getrandbits(32)
            key = derive_key(client_value, nonce, self.opts.addend)
            # Nothing else may follow the nonce before the reply: the client
            # keeps only the first 4 bytes of its first read.
            self.write(struct.pack("<I", nonce))
            reply, = struct.unpack("<H", self.read_exact(2, "reply"))
        except ConnEnd:
            self.out.line("HANDSHAKE INCOMPLETE %d" % self.number)
            return False
        if reply != crc16(key):
            self.out.line("BAD HANDSHAKE")
            return False
        self.key = key
        self.out.line("HANDSHAKE OK %d" % self.number)
        return True

    # ---- actions ----

    def run(self, actions):
        try:
            if self.opts.handshake and not self.handshake():
                return
            for action in actions[:MAX_ACTIONS]:
                if not self._do(action):
                    return
            # Let the client decide when the connection ends.
            for _ in range(MAX_FRAMES_PER_CONN):
                self.read_frame()
        except ConnEnd:
            pass
        finally:
            self.close()
            self.out.line("DONE %d %d" % (self.number, self.good))

    def _do(self, action):
        """Run one action; False when the connection is finished."""
        name, args = action[0], action[1:]
        if name == "echo":
            count = int(args[0]) if args else MAX_FRAMES_PER_CONN
            for _ in range(count):
                self.write(self.frame(self.read_frame()))
        elif name == "send":
            count, size = int(args[0]), int(args[1])
            for i in range(count):
                self.write(self.frame(send_pattern_body(i, size)))
        elif name == "split":
            data = self.frame(b"split-frame")
            for i in range(len(data)):
                self.write(data[i:i + 1])
                time.sleep(SPLIT_PAUSE_SECONDS)
        elif name == "coalesce":
            self.write(self.frame(b"first") + self.frame(b"second"))
        elif name == "empty":
            self.write(self.frame(b""))
        elif name == "closehead":
            self.write(self.frame(b"closehead")[:7])
            return False
        elif name == "closebody":
            self.write(self.frame(send_pattern_body(0, 100))[:HEADER_SIZE + 10])
            return False
        elif name == "reset":
            self.close(reset=True)
            return False
        elif name == "stall":
            end = time.monotonic() + float(args[0])
            for _ in range(int(float(args[0]) / POLL_SECONDS) + 2):
                self._check_time()
                left = end - time.monotonic()
                if left <= 0:
                    break
                time.sleep(min(POLL_SECONDS, left))
        elif name == "garbage":
            # Uniform over every 16-bit value except the real mark.
            mark = random.SystemRandom().randrange(0xFFFF)
            if mark >= MARK:
                mark += 1
            hdr = struct.pack("<HH", mark, 0xFFFF) + os.urandom(12)
            self.write(hdr + os.urandom(100))
        elif name == "close":
            return False
        elif name == "wait":
            for _ in range(int(args[0])):
                self.read_frame()
        elif name == "recvlog":
            self.log_frames = True
        elif name == "flood":
            self._flood(float(args[0]), int(args[1]))
        return True

    def _flood(self, seconds, size):
        # One whole turn of the frame counter, built once and written again
        # and again: the checksums stay right and writing is all that is left.
        block = b"".join(self.frame(send_pattern_body(i, size)) for i in range(FLOOD_BLOCK_FRAMES))
        end = min(time.monotonic() + seconds, self.deadline)
        written = 0
        while time.monotonic() < end and not self.stop.is_set():
            self.write(block)
            written += FLOOD_BLOCK_FRAMES
        self.out.line("FLOOD %d %d" % (self.number, written))


# name -> allowed argument counts, checked before the server starts so a typo
# fails loudly instead of silently doing nothing on a connection.
ACTION_ARGS = {
    "echo": (0, 1), "send": (2,), "split": (0,), "coalesce": (0,),
    "empty": (0,), "closehead": (0,), "closebody": (0,), "reset": (0,),
    "stall": (1,), "garbage": (0,), "close": (0,), "wait": (1,),
    "recvlog": (0,), "flood": (2,),
}


def parse_actions(text):
    actions = []
    for line in text.splitlines():
        line = line.split("#", 1)[0]
        for part in line.split(";"):
            words = part.split()
            if not words:
                continue
            name, args = words[0], words[1:]
            if name not in ACTION_ARGS or len(args) not in ACTION_ARGS[name]:
                raise ValueError("bad action: %r" % part.strip())
            # stall and flood take seconds (fractional) first; the rest are counts
            seconds = 1 if name in ("stall", "flood") else 0
            try:
                if seconds and not 0 <= float(args[0]) <= 3600:
                    raise ValueError
                for a in args[seconds:]:
                    if int(a, 0) < 0:
                        raise ValueError
            except ValueError:
                raise ValueError("bad action argument: %r" % part.strip())
            args = args[:seconds] + [str(int(a, 0)) for a in args[seconds:]]
            if name in ("send", "flood") and int(args[1]) > 0xFFFF:
                raise ValueError("body too long: %r" % part.strip())
            actions.append([name] + args)
    return actions


def parse_args(argv):
    p = argparse.ArgumentParser(
        description="Game server double for network tests (see the module doc).")
    p.add_argument("--handshake", action=argparse.BooleanOptionalAction, default=False)
    p.add_argument("--addend", type=lambda s: int(s, 0) & 0xFFFFFFFF, default=0)
    p.add_argument("--nonce", type=lambda s: int(s, 0) & 0xFFFFFFFF, default=None)
    group = p.add_mutually_exclusive_group()
    group.add_argument("--script")
    group.add_argument("--actions")
    p.add_argument("--max-seconds", type=float, default=30.0)
    p.add_argument("--check-headers", action=argparse.BooleanOptionalAction, default=True)
    p.add_argument("--log-frames", action="store_true")
    p.add_argument("--max-conns", type=int, default=32)
    p.add_argument("--ignore-stdin", action="store_true")
    opts = p.parse_args(argv)
    if not 0 < opts.max_seconds <= 3600:
        p.error("--max-seconds must be in (0, 3600]")
    if not 0 < opts.max_conns <= 1000:
        p.error("--max-conns must be in 1..1000")
    try:
        if opts.script:
            with open(opts.script, encoding="utf-8") as f:
                text = f.read()
        else:
            text = opts.actions if opts.actions is not None else "echo"
        opts.action_list = parse_actions(text)
    except (OSError, ValueError) as exc:
        p.error(str(exc))
    return opts


def watch_stdin(stop):
    # A parent test ends the server by closing our stdin (or by exiting).
    try:
        for _ in range(10_000_000):
            if not sys.stdin.buffer.read1(4096):
                break
    except Exception:  # no usable stdin counts as closed
        pass
    stop.set()


def main(argv=None):
    opts = parse_args(sys.argv[1:] if argv is None else argv)
    out = Output()
    stop = threading.Event()
    deadline = time.monotonic() + opts.max_seconds

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    out.line("PORT %d" % listener.getsockname()[1])

    if not opts.ignore_stdin:
        threading.Thread(target=watch_stdin, args=(stop,), daemon=True).start()

    threads = []
    number = 0
    # Idle passes take POLL_SECONDS each; the extra room is for accepts.
    for _ in range(int(opts.max_seconds / POLL_SECONDS) + 100_000):
        if stop.is_set() or time.monotonic() >= deadline:
            break
        ready, _, _ = select.select([listener], [], [], POLL_SECONDS)
        if not ready:
            continue
        try:
            sock, _ = listener.accept()
        except OSError:
            continue
        number += 1
        if len(threads) >= opts.max_conns:
            out.line("REFUSED %d" % number)
            sock.close()
            continue
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        sock.settimeout(POLL_SECONDS)
        out.line("ACCEPT %d" % number)
        conn = Connection(sock, number, opts, out, stop, deadline)
        t = threading.Thread(target=conn.run, args=(opts.action_list,), daemon=True)
        t.start()
        threads.append(t)

    stop.set()
    listener.close()
    # Each connection notices the stop flag within one poll period.
    join_end = time.monotonic() + 3.0
    for t in threads:
        t.join(max(0.0, join_end - time.monotonic()))
    out.line("EXIT")
    return 0


if __name__ == "__main__":
    status = main()
    sys.stdout.flush()
    # Connection threads that missed the join window must not hold up, or
    # crash, interpreter shutdown while they still own the stdout lock.
    os._exit(status)
