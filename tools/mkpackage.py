#!/usr/bin/env python3
"""Makes the game's packages: a zip archive of a folder (or of one file),
enciphered as a whole with XXTEA and prefixed with the 16-byte package sign.

Script packages (--modules) name each entry after its Lua module, so the
client can register it for require():

    scripts/app/views/Login.lua  ->  entry "app.views.Login"  ->  require("app/views/Login")

Text and data packages (a resource list, say) keep the file names as they are.

The key and the sign must be the client's: its settings.json keys
"package_key" and "package_sign" (16 characters each), or the built-in
defaults when it has none. Give the same settings file with --settings, or
the values with --key and --sign. Neither value is ever printed.

Examples:
    mkpackage.py --modules scripts/ out/scripts.pkg
    mkpackage.py --settings bin/settings.json --modules scripts/ out/scripts.pkg
    mkpackage.py --plain list.txt out/list.zip
    mkpackage.py --list out/scripts.pkg
"""
import argparse
import io
import json
import os
import struct
import sys
import tempfile
import zipfile

# The client's built-in values (resource/PackageKeys.cpp).
DEFAULT_KEY = b"kqdwzrftmbhnclsp"
DEFAULT_SIGN = b"dorv.package.v1!"
KEY_SIZE = 16
SIGN_SIZE = 16
# The client refuses entry names this long or longer.
MAX_NAME_BYTES = 1024
# Entries carry this date, so the same folder always gives the same package.
FIXED_DATE = (1980, 1, 1, 0, 0, 0)

DELTA = 0x9E3779B9
MASK = 0xFFFFFFFF


def _mx(y, z, total, key, p, e):
    return ((((z >> 5) ^ (y << 2) & MASK) + ((y >> 3) ^ (z << 4) & MASK)) & MASK) ^ \
        (((total ^ y) + (key[(p & 3) ^ e] ^ z)) & MASK)


def _encipher(v, key):
    n = len(v)
    rounds = 6 + 52 // n
    total = 0
    z = v[n - 1]
    for _ in range(rounds):
        total = (total + DELTA) & MASK
        e = (total >> 2) & 3
        for p in range(n - 1):
            y = v[p + 1]
            v[p] = (v[p] + _mx(y, z, total, key, p, e)) & MASK
            z = v[p]
        y = v[0]
        v[n - 1] = (v[n - 1] + _mx(y, z, total, key, n - 1, e)) & MASK
        z = v[n - 1]


def _decipher(v, key):
    n = len(v)
    rounds = 6 + 52 // n
    total = (rounds * DELTA) & MASK
    y = v[0]
    for _ in range(rounds):
        e = (total >> 2) & 3
        for p in range(n - 1, 0, -1):
            z = v[p - 1]
            v[p] = (v[p] - _mx(y, z, total, key, p, e)) & MASK
            y = v[p]
        z = v[n - 1]
        v[0] = (v[0] - _mx(y, z, total, key, 0, e)) & MASK
        y = v[0]
        total = (total - DELTA) & MASK


def _key_words(key):
    return list(struct.unpack("<4I", key))


def xxtea_encrypt(data, key):
    """Zero-pads data to whole little-endian words, appends its byte length
    as one more word and enciphers the block."""
    if not data:
        raise ValueError("nothing to encipher")
    padded = data + b"\0" * (-len(data) % 4)
    v = list(struct.unpack("<%dI" % (len(padded) // 4), padded)) + [len(data)]
    _encipher(v, _key_words(key))
    return struct.pack("<%dI" % len(v), *v)


def xxtea_decrypt(data, key):
    """Reverses xxtea_encrypt; None when the block is malformed or the key is wrong."""
    if len(data) < 8 or len(data) % 4:
        return None
    v = list(struct.unpack("<%dI" % (len(data) // 4), data))
    _decipher(v, _key_words(key))
    length, room = v[-1], (len(v) - 1) * 4
    if length > room or length + 4 <= room:
        return None
    return struct.pack("<%dI" % (len(v) - 1), *v[:-1])[:length]


def module_name(rel):
    """'app/views/Login.lua' -> 'app.views.Login'; the client turns every '.'
    into '/', so a '.' inside a folder or file name would name another module."""
    parts = rel.split("/")
    if not parts[-1].endswith(".lua"):
        return None
    parts[-1] = parts[-1][:-4]
    for part in parts:
        if not part or "." in part:
            raise SystemExit("mkpackage: %s: a '.' in a module's path cannot be told from a "
                             "separator; rename it" % rel)
    return ".".join(parts)


def collect(source, modules, name):
    """[(entry name, file path)] in a stable order."""
    if os.path.isfile(source):
        entry = name or os.path.basename(source)
        if modules:
            entry = module_name(entry) or entry
        return [(entry, source)]
    if name:
        raise SystemExit("mkpackage: --name is for a single file")
    entries = []
    for root, dirs, files in os.walk(source):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(root, f)
            rel = os.path.relpath(path, source).replace(os.sep, "/")
            if modules:
                entry = module_name(rel)
                if entry is None:
                    print("mkpackage: skipped %s (not a .lua file)" % rel, file=sys.stderr)
                    continue
            else:
                entry = rel
            entries.append((entry, path))
    return entries


def build_zip(entries, store):
    seen = set()
    out = io.BytesIO()
    method = zipfile.ZIP_STORED if store else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(out, "w", method) as z:
        for entry, path in entries:
            if len(entry.encode("utf-8")) >= MAX_NAME_BYTES:
                raise SystemExit("mkpackage: entry name of %d bytes (the client refuses %d and more): %s..."
                                 % (len(entry.encode("utf-8")), MAX_NAME_BYTES, entry[:60]))
            if entry in seen:
                raise SystemExit("mkpackage: two files give the entry %s" % entry)
            seen.add(entry)
            info = zipfile.ZipInfo(entry, FIXED_DATE)
            info.compress_type = method
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())
    return out.getvalue()


def _secret(value, size, what):
    raw = value.encode("utf-8") if isinstance(value, str) else value
    if len(raw) != size:
        raise SystemExit("mkpackage: the package %s must be %d bytes, not %d" % (what, size, len(raw)))
    return raw


def key_and_sign(args):
    key, sign = DEFAULT_KEY, DEFAULT_SIGN
    if args.settings:
        with open(args.settings, encoding="utf-8") as f:
            settings = json.load(f)
        if not isinstance(settings, dict):
            raise SystemExit("mkpackage: %s is not a JSON object" % args.settings)
        if "package_key" in settings:
            key = _secret(settings["package_key"], KEY_SIZE, "key")
        if "package_sign" in settings:
            sign = _secret(settings["package_sign"], SIGN_SIZE, "sign")
    if args.key is not None:
        key = _secret(args.key, KEY_SIZE, "key")
    if args.sign is not None:
        sign = _secret(args.sign, SIGN_SIZE, "sign")
    return key, sign


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".mkpackage-")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        # mkstemp makes the file private; a package is an ordinary file.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(temp, 0o666 & ~umask)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def list_package(path, key, sign):
    with open(path, "rb") as f:
        data = f.read()
    if data[:SIGN_SIZE] == sign:
        plain = xxtea_decrypt(data[SIGN_SIZE:], key)
        if plain is None:
            raise SystemExit("mkpackage: %s does not decipher with this key" % path)
        data = plain
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        for info in z.infolist():
            print("%10d  %s" % (info.file_size, info.filename))


def main(argv=None):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="The package layout: 16 bytes of sign, then the XXTEA-enciphered zip archive "
               "(little-endian words, the plain length as the last word).")
    parser.add_argument("source", help="folder to pack (or one file); with --list, the package to list")
    parser.add_argument("output", nargs="?", help="package file to write")
    parser.add_argument("--modules", action="store_true",
                        help="script package: .lua files become entries named by module "
                             "(a/b/c.lua -> a.b.c); other files are skipped")
    parser.add_argument("--plain", action="store_true", help="write the zip archive without enciphering it")
    parser.add_argument("--store", action="store_true", help="store entries uncompressed")
    parser.add_argument("--name", help="entry name when the source is one file (default: its file name)")
    parser.add_argument("--settings", metavar="FILE",
                        help="read package_key and package_sign from this settings.json")
    parser.add_argument("--key", help="the 16-character package key (overrides --settings)")
    parser.add_argument("--sign", help="the 16-character package sign (overrides --settings)")
    parser.add_argument("--list", action="store_true", help="list the entries of an existing package")
    args = parser.parse_args(argv)

    key, sign = key_and_sign(args)
    if args.list:
        list_package(args.source, key, sign)
        return 0
    if not args.output:
        parser.error("the output package is missing")
    if not os.path.exists(args.source):
        raise SystemExit("mkpackage: %s does not exist" % args.source)

    archive = build_zip(collect(args.source, args.modules, args.name), args.store)
    data = archive if args.plain else sign + xxtea_encrypt(archive, key)
    write_atomically(args.output, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
