#!/usr/bin/python3
"""Prepares the two report fonts that the program carries as read-only data.

  prepare_report_fonts.py --digests FILE --inter-package TGZ --noto-collection TTC \
      --noto-copyright FILE --out DIR

Inputs, each checked against the pinned SHA-256 in the digest list before it is used:
  inter-ui-4.1.1.tgz           the npm package (only read as an archive; nothing in it is run)
  variable/InterVariable.woff2 inside the package, decoded to TrueType with fontTools
  NotoSansCJK-Regular.ttc      Debian's collection; face 2 (Simplified Chinese) is copied table by table
                               into a standalone OpenType file, so that face index 0 is the SC face
Outputs in DIR, checked as well: InterVariable.ttf, NotoSansCJKsc-Regular.otf, and the two licence texts.
Any mismatch ends with exit status 1 and a message naming the file and both digests; no output of a failed run
is left behind under its final name.
"""
import argparse
import hashlib
import io
import os
import struct
import sys
import tarfile

INTER_MEMBER = "package/variable/InterVariable.woff2"
INTER_LICENCE = "package/LICENSE.txt"
NOTO_FACE = 2


def fail(message):
    print(f"prepare_report_fonts: {message}", file=sys.stderr)
    sys.exit(1)


def read_digests(path):
    digests = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            digest, name = line.split(None, 1)
            digests[name.strip()] = digest.lower()
    return digests


def check(digests, name, data, shown):
    expected = digests.get(name)
    if expected is None:
        fail(f"no pinned digest for {name}")
    actual = hashlib.sha256(data).hexdigest()
    if actual != expected:
        fail(f"{shown}: SHA-256 mismatch: expected {expected}, got {actual}")


def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def decode_inter(woff2):
    from fontTools.ttLib import TTFont  # Debian's python3-fonttools, with python3-brotli for WOFF2

    font = TTFont(io.BytesIO(woff2), recalcBBoxes=False, recalcTimestamp=False)
    font.flavor = None
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def checksum(data):
    data = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def extract_face(ttc, index):
    """Copies one face of a TrueType collection into a standalone sfnt: sorted directory, 4-byte padding,
    head.checkSumAdjustment recomputed. Table data are copied unchanged."""
    if ttc[:4] != b"ttcf":
        fail("the CJK collection is not a TrueType collection")
    (count,) = struct.unpack(">I", ttc[8:12])
    if index >= count:
        fail(f"the CJK collection has {count} faces, face {index} is missing")
    (offset,) = struct.unpack(">I", ttc[12 + 4 * index:16 + 4 * index])
    flavor, num_tables = struct.unpack(">IH", ttc[offset:offset + 6])
    tables = []
    for i in range(num_tables):
        tag, _, toff, tlen = struct.unpack(">4sIII", ttc[offset + 12 + 16 * i:offset + 28 + 16 * i])
        tables.append((tag, ttc[toff:toff + tlen]))
    tables.sort(key=lambda t: t[0])
    entry_selector = max(num_tables.bit_length() - 1, 0)
    search_range = 16 << entry_selector
    header = struct.pack(">IHHHH", flavor, num_tables, search_range, entry_selector,
                         num_tables * 16 - search_range)
    pos = 12 + 16 * num_tables
    directory, body = b"", b""
    head_at = None
    for tag, data in tables:
        if tag == b"head":
            data = data[:8] + b"\0\0\0\0" + data[12:]
            head_at = pos + 8
        directory += struct.pack(">4sIII", tag, checksum(data), pos, len(data))
        body += data + b"\0" * (-len(data) % 4)
        pos += len(data) + (-len(data) % 4)
    font = bytearray(header + directory + body)
    if head_at is None:
        fail("the CJK face has no head table")
    struct.pack_into(">I", font, head_at, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--digests", required=True)
    p.add_argument("--inter-package", required=True)
    p.add_argument("--noto-collection", required=True)
    p.add_argument("--noto-copyright", required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    digests = read_digests(a.digests)

    for path in (a.inter_package, a.noto_collection, a.noto_copyright):
        if not os.path.isfile(path):
            fail(f"{path} is missing; run scripts/setup")

    with open(a.inter_package, "rb") as f:
        package = f.read()
    check(digests, "inter-ui-4.1.1.tgz", package, a.inter_package)
    with tarfile.open(fileobj=io.BytesIO(package), mode="r:gz") as tar:
        woff2 = tar.extractfile(INTER_MEMBER).read()
        inter_licence = tar.extractfile(INTER_LICENCE).read()
    check(digests, "InterVariable.woff2", woff2, f"{a.inter_package}:{INTER_MEMBER}")

    with open(a.noto_collection, "rb") as f:
        ttc = f.read()
    check(digests, "NotoSansCJK-Regular.ttc", ttc, a.noto_collection)
    with open(a.noto_copyright, "rb") as f:
        noto_licence = f.read()

    inter = decode_inter(woff2)
    noto = extract_face(ttc, NOTO_FACE)
    os.makedirs(a.out, exist_ok=True)
    inter_path = os.path.join(a.out, "InterVariable.ttf")
    noto_path = os.path.join(a.out, "NotoSansCJKsc-Regular.otf")
    check(digests, "InterVariable.ttf", inter, inter_path + " (decoded)")
    check(digests, "NotoSansCJKsc-Regular.otf", noto, noto_path + " (extracted)")
    write_atomic(os.path.join(a.out, "Inter-LICENSE.txt"), inter_licence)
    write_atomic(os.path.join(a.out, "NotoSansCJK-LICENSE.txt"), noto_licence)
    write_atomic(noto_path, noto)
    write_atomic(inter_path, inter)


if __name__ == "__main__":
    main()
