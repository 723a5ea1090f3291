#!/usr/bin/env python3
"""Self-check of the game server double.

Runs gameserver.py as a subprocess and talks to it with a tiny client written
separately from the wire format (its own CRC-16 and framing), so a mistake in
the server's framing shows up as a disagreement instead of being mirrored.

    python3 tools/testserver/test_gameserver.py
"""

import os
import queue
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "gameserver.py")
IO_TIMEOUT = 5.0


# ---- the independent client ----

def _reflect(value, bits):
    out = 0
    for i in range(bits):
        if value & (1 << i):
            out |= 1 << (bits - 1 - i)
    return out


# MSB-first table with explicit bit reversal of input and output: a different
# route to CRC-16/KERMIT than the server's reflected table.
_MSB_TABLE = []
for _i in range(256):
    _c = _i << 8
    for _ in range(8):
        _c = ((_c << 1) ^ 0x1021) if _c & 0x8000 else (_c << 1)
    _MSB_TABLE.append(_c & 0xFFFF)


def kermit(data):
    crc = 0
    for b in data:
        crc = ((crc << 8) & 0xFFFF) ^ _MSB_TABLE[((crc >> 8) ^ _reflect(b, 8)) & 0xFF]
    return _reflect(crc, 16)


def make_frame(body, counter, key=bytes(4)):
    body_sum = kermit(body)
    plain = (b"\xee\xcc" + len(body).to_bytes(2, "little")
             + body_sum.to_bytes(2, "little") + (counter & 0xFFFF).to_bytes(2, "little")
             + bytes(8))
    head_sum = kermit(plain)
    sums = bytes(a ^ b for a, b in zip(
        body_sum.to_bytes(2, "little") + head_sum.to_bytes(2, "little"), key))
    return plain[:4] + sums + bytes(8) + body


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=IO_TIMEOUT)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.key = bytes(4)
        self.sent = 0
        self.received = 0
        self.buf = b""

    def close(self):
        self.sock.close()

    def handshake(self, client_value, addend, corrupt_reply=False):
        self.sock.sendall(client_value.to_bytes(4, "little"))
        nonce = int.from_bytes(self.recv_exact(4), "little")
        key = (client_value + (client_value ^ nonce) + addend) % (1 << 32)
        key_bytes = bytes((key >> (8 * i)) & 0xFF for i in range(4))
        reply = kermit(key_bytes)
        if corrupt_reply:
            reply ^= 0x0001
        self.sock.sendall(reply.to_bytes(2, "little"))
        self.key = key_bytes
        return nonce

    def send(self, body):
        self.sock.sendall(make_frame(body, self.sent, self.key))
        self.sent += 1

    def recv_exact(self, n):
        deadline = time.monotonic() + IO_TIMEOUT
        while len(self.buf) < n:
            if time.monotonic() > deadline:
                raise TimeoutError("waited for %d bytes" % n)
            chunk = self.sock.recv(4096)
            if not chunk:
                raise EOFError("closed with %d of %d bytes" % (len(self.buf), n))
            self.buf += chunk
        data, self.buf = self.buf[:n], self.buf[n:]
        return data

    def recv(self):
        """Next body; checks the whole header the way the server checks ours."""
        hdr = self.recv_exact(16)
        assert hdr[0:2] == b"\xee\xcc", hdr.hex()
        assert hdr[8:16] == bytes(8), hdr.hex()
        body = self.recv_exact(int.from_bytes(hdr[2:4], "little"))
        expected = make_frame(body, self.received, self.key)[:16]
        assert hdr == expected, "header %s, expected %s" % (hdr.hex(), expected.hex())
        self.received += 1
        return body

    def expect_closed(self):
        try:
            rest = self.sock.recv(4096)
        except ConnectionResetError:
            return
        assert rest == b"", rest


# ---- the server under test ----

class Server:
    def __init__(self, *args):
        self.proc = subprocess.Popen(
            [sys.executable, SERVER] + list(args),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self.next_line()
        assert first.startswith("PORT "), first
        self.port = int(first.split()[1])

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout=IO_TIMEOUT):
        line = self.lines.get(timeout=timeout)
        if line is None:
            raise EOFError("server output ended")
        return line

    def expect(self, prefix, timeout=IO_TIMEOUT):
        """Skip lines until one starts with prefix; return it."""
        end = time.monotonic() + timeout
        seen = []
        while time.monotonic() < end:
            try:
                line = self.next_line(max(0.01, end - time.monotonic()))
            except queue.Empty:
                break
            if line.startswith(prefix):
                return line
            seen.append(line)
        raise AssertionError("no %r line; saw %r" % (prefix, seen))

    def stop(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        if self.proc.poll() is None:
            try:
                self.proc.wait(timeout=IO_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=IO_TIMEOUT)
        self.proc.stdout.close()


def load_server_module():
    if HERE not in sys.path:
        sys.path.insert(0, HERE)
    import gameserver
    return gameserver


class CrcAndFrameTests(unittest.TestCase):
    def test_kermit_check_value(self):
        self.assertEqual(kermit(b"123456789"), 0x2189)
        self.assertEqual(load_server_module().crc16(b"123456789"), 0x2189)

    def test_both_crc_routes_agree(self):
        mod = load_server_module()
        for n in (0, 1, 2, 15, 16, 255, 1000):
            data = bytes((i * 31 + n) & 0xFF for i in range(n))
            self.assertEqual(mod.crc16(data), kermit(data), n)

    def test_golden_frame(self):
        # Zero key, first frame: bytes 4-5 carry crc16(body) = 0x49e9 and
        # bytes 6-7 crc16 of the header with counter 0, both in plain. Written
        # down once, after three CRC routes (table, MSB-first, bitwise) agreed.
        frame = make_frame(b"\x01\x00hi", 0)
        self.assertEqual(frame.hex(), "eecc0400e949a3c20000000000000000" + "01006869")
        mod = load_server_module()
        self.assertEqual(mod.build_frame(b"\x01\x00hi", 0, bytes(4)), frame)
        key = bytes([0x11, 0x22, 0x33, 0x44])
        self.assertEqual(mod.build_frame(b"abc", 7, key), make_frame(b"abc", 7, key))


class ServerTests(unittest.TestCase):
    def start(self, *args):
        server = Server("--max-seconds", "20", *args)
        self.addCleanup(server.stop)
        return server

    def connect(self, server):
        client = Client(server.port)
        self.addCleanup(client.close)
        server.expect("ACCEPT")
        return client

    def test_echo_without_handshake(self):
        server = self.start("--actions", "echo")
        client = self.connect(server)
        bodies = [b"\x05\x00hello", b"", bytes(range(256)) * 10]
        for body in bodies:
            client.send(body)
        for body in bodies:
            self.assertEqual(client.recv(), body)
        client.close()
        self.assertEqual(server.expect("DONE"), "DONE 1 3")

    def test_handshake_and_keyed_echo(self):
        addend = 0x9E3779B9
        server = self.start("--handshake", "--addend", hex(addend),
                            "--nonce", "0xA5A5F00D", "--actions", "echo 2")
        client = self.connect(server)
        nonce = client.handshake(0xFFFFFFF0, addend)
        self.assertEqual(nonce, 0xA5A5F00D)
        server.expect("HANDSHAKE OK 1")
        client.send(b"\x01\x00keyed")
        client.send(b"\x02\x00again")
        self.assertEqual(client.recv(), b"\x01\x00keyed")
        self.assertEqual(client.recv(), b"\x02\x00again")
        client.close()
        self.assertEqual(server.expect("DONE"), "DONE 1 2")

    def test_handshake_random_nonce(self):
        server = self.start("--handshake", "--addend", "0x01020304")
        client = self.connect(server)
        client.handshake(0x12345678, 0x01020304)
        server.expect("HANDSHAKE OK 1")
        client.send(b"\x07\x00x")
        self.assertEqual(client.recv(), b"\x07\x00x")

    def test_handshake_split_value_and_coalesced_reply(self):
        # The client value may arrive a byte at a time, and the first frame may ride
        # in the same segment as the reply.
        addend = 0x0BADCAFE
        server = self.start("--handshake", "--addend", hex(addend),
                            "--actions", "echo 1")
        client = self.connect(server)
        value = 0x89ABCDEF
        for b in value.to_bytes(4, "little"):
            client.sock.sendall(bytes([b]))
            time.sleep(0.02)
        nonce = int.from_bytes(client.recv_exact(4), "little")
        key = (value + (value ^ nonce) + addend) & 0xFFFFFFFF
        client.key = key.to_bytes(4, "little")
        client.sock.sendall(kermit(client.key).to_bytes(2, "little")
                            + make_frame(b"\x09\x00ride", 0, client.key))
        client.sent = 1
        self.assertEqual(client.recv(), b"\x09\x00ride")
        client.close()  # the server keeps reading after its last action
        server.expect("DONE 1 1")

    def test_handshake_wrong_reply(self):
        server = self.start("--handshake", "--addend", "0x01020304")
        client = self.connect(server)
        client.handshake(0x12345678, 0x01020304, corrupt_reply=True)
        self.assertEqual(server.expect("BAD HANDSHAKE"), "BAD HANDSHAKE")
        client.expect_closed()
        self.assertEqual(server.expect("DONE"), "DONE 1 0")

    def test_handshake_wrong_addend(self):
        server = self.start("--handshake", "--addend", "0x01020304")
        client = self.connect(server)
        client.handshake(0x12345678, 0x01020305)
        server.expect("BAD HANDSHAKE")

    def test_bad_body_checksum(self):
        server = self.start("--actions", "wait 5")
        client = self.connect(server)
        client.send(b"good")
        frame = bytearray(make_frame(b"bad!", 1))
        frame[4] ^= 0xFF
        client.sock.sendall(bytes(frame))
        self.assertIn("body checksum", server.expect("BAD HEADER"))
        self.assertEqual(server.expect("DONE"), "DONE 1 1")

    def test_wrong_counter_and_mark(self):
        server = self.start("--actions", "wait 5")
        client = self.connect(server)
        client.sock.sendall(make_frame(b"x", 3))  # first frame must use 0
        self.assertIn("header checksum", server.expect("BAD HEADER"))
        client2 = self.connect(server)
        client2.sock.sendall(b"\xad\xde" + bytes(14))
        self.assertIn("mark", server.expect("BAD HEADER"))

    def test_unchecked_headers_still_count(self):
        server = self.start("--no-check-headers", "--actions", "wait 1;close")
        client = self.connect(server)
        client.sock.sendall(make_frame(b"x", 9))
        client.expect_closed()
        self.assertEqual(server.expect("DONE"), "DONE 1 1")

    def test_send_shapes(self):
        server = self.start("--actions", "send 3 10;coalesce;empty;split;close")
        client = self.connect(server)
        for i in range(3):
            body = client.recv()
            self.assertEqual(len(body), 10)
            self.assertEqual(body[:2], struct.pack("<H", i))
            self.assertEqual(list(body[2:]), [(i * 7 + k) & 0xFF for k in range(2, 10)])
        self.assertEqual(client.recv(), b"first")
        self.assertEqual(client.recv(), b"second")
        self.assertEqual(client.recv(), b"")
        self.assertEqual(client.recv(), b"split-frame")
        client.expect_closed()
        server.expect("DONE 1 0")

    def test_flood(self):
        server = self.start("--actions", "send 1 3;flood 0.2 3;close")
        client = self.connect(server)
        self.assertEqual(client.recv(), bytes([0, 0, 2]))
        frames = 0
        try:
            while True:
                body = client.recv()  # every header checked, counter included
                if frames < 70000:
                    index = frames % 65536
                    self.assertEqual(body, bytes([index & 0xFF, index >> 8, (index * 7 + 2) & 0xFF]))
                frames += 1
        except EOFError:
            pass
        line = server.expect("FLOOD 1 ")
        self.assertEqual(int(line.split()[2]), frames)
        self.assertGreaterEqual(frames, 65536)
        self.assertEqual(frames % 65536, 0)

    def test_recvlog(self):
        server = self.start("--actions", "recvlog;wait 1;close")
        client = self.connect(server)
        client.send(bytes(range(20)))
        self.assertEqual(server.expect("RECV"), "RECV 20 " + bytes(range(16)).hex())

    def test_closehead_and_closebody(self):
        server = self.start("--actions", "closehead")
        client = self.connect(server)
        self.assertEqual(len(client.recv_exact(7)), 7)
        client.expect_closed()
        server2 = self.start("--actions", "closebody")
        client2 = self.connect(server2)
        hdr = client2.recv_exact(16)
        self.assertEqual(int.from_bytes(hdr[2:4], "little"), 100)
        self.assertEqual(len(client2.recv_exact(10)), 10)
        client2.expect_closed()

    def test_reset(self):
        server = self.start("--actions", "reset")
        client = self.connect(server)
        server.expect("DONE")
        with self.assertRaises(ConnectionResetError):
            client.sock.recv(16)

    def test_garbage(self):
        server = self.start("--actions", "garbage;close")
        client = self.connect(server)
        data = client.recv_exact(116)
        self.assertNotEqual(data[:2], b"\xee\xcc")
        self.assertEqual(data[2:4], b"\xff\xff")

    def test_stops_when_stdin_closes(self):
        server = self.start()
        t0 = time.monotonic()
        server.proc.stdin.close()
        self.assertEqual(server.proc.wait(timeout=IO_TIMEOUT), 0)
        self.assertLess(time.monotonic() - t0, 3.0)

    def test_stops_after_max_seconds(self):
        server = Server("--max-seconds", "0.5")
        self.addCleanup(server.stop)
        self.assertEqual(server.proc.wait(timeout=IO_TIMEOUT), 0)
        server.expect("EXIT")

    def test_bad_action_is_refused(self):
        proc = subprocess.run([sys.executable, SERVER, "--actions", "echo;bogus 1"],
                              stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=IO_TIMEOUT)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("bad action", proc.stderr)


if __name__ == "__main__":
    unittest.main()
