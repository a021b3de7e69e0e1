#!/usr/bin/python3
"""Prepares the fonts that the program carries as read-only data: the two report fonts, and from them the
kit's fonts.

  prepare_report_fonts.py --digests FILE --inter-package TGZ --noto-collection TTC \
      --noto-copyright FILE --out DIR
  prepare_report_fonts.py --digests FILE --kit-cutter EXE --inter-variable TTF \
      --dejavu-mono TTF --dejavu-copyright FILE --out DIR

Report fonts. Inputs, each checked against the pinned SHA-256 in the digest list before it is used:
  inter-ui-4.1.1.tgz           the npm package (only read as an archive; nothing in it is run)
  variable/InterVariable.woff2 inside the package, decoded to TrueType with fontTools
  NotoSansCJK-Regular.ttc      Debian's collection; face 2 (Simplified Chinese) is copied table by table
                               into a standalone OpenType file, so that face index 0 is the SC face
Outputs in DIR, checked as well: InterVariable.ttf, NotoSansCJKsc-Regular.otf, and the two licence texts.

Kit fonts. The InterVariable.ttf of the report fonts (checked again) is cut by EXE, our hb-subset tool, into
the static instances Inter-400.ttf, Inter-500.ttf and Inter-600.ttf; Debian's DejaVuSansMono.ttf is carried
unchanged. Each is checked and written into DIR, with DejaVu's licence text as DejaVu-LICENSE.txt.

Any mismatch ends with exit status 1 and a message naming the file and both digests; no output of a failed run
is left behind under its final name.
"""
import argparse
import hashlib
import io
import os
import struct
import subprocess
import sys
import tarfile
import tempfile

INTER_MEMBER = "package/variable/InterVariable.woff2"
INTER_LICENCE = "package/LICENSE.txt"
NOTO_FACE = 2
KIT_WEIGHTS = (400, 500, 600)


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


def read_checked(digests, name, path):
    with open(path, "rb") as f:
        data = f.read()
    check(digests, name, data, path)
    return data


def prepare_report(a, digests):
    package = read_checked(digests, "inter-ui-4.1.1.tgz", a.inter_package)
    with tarfile.open(fileobj=io.BytesIO(package), mode="r:gz") as tar:
        woff2 = tar.extractfile(INTER_MEMBER).read()
        inter_licence = tar.extractfile(INTER_LICENCE).read()
    check(digests, "InterVariable.woff2", woff2, f"{a.inter_package}:{INTER_MEMBER}")

    ttc = read_checked(digests, "NotoSansCJK-Regular.ttc", a.noto_collection)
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


def prepare_kit(a, digests):
    read_checked(digests, "InterVariable.ttf", a.inter_variable)
    mono = read_checked(digests, "DejaVuSansMono.ttf", a.dejavu_mono)
    with open(a.dejavu_copyright, "rb") as f:
        mono_licence = f.read()
    os.makedirs(a.out, exist_ok=True)
    instances = {}
    with tempfile.TemporaryDirectory(dir=a.out) as scratch:
        for weight in KIT_WEIGHTS:
            name = f"Inter-{weight}.ttf"
            cut = os.path.join(scratch, name)
            run = subprocess.run([a.kit_cutter, a.inter_variable, str(weight), cut],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                fail(f"cutting {name} failed: {run.stderr.strip()}")
            with open(cut, "rb") as f:
                instances[name] = f.read()
            check(digests, name, instances[name], os.path.join(a.out, name) + " (cut)")
    write_atomic(os.path.join(a.out, "DejaVu-LICENSE.txt"), mono_licence)
    write_atomic(os.path.join(a.out, "DejaVuSansMono.ttf"), mono)
    for name, data in instances.items():
        write_atomic(os.path.join(a.out, name), data)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--digests", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--inter-package")
    p.add_argument("--noto-collection")
    p.add_argument("--noto-copyright")
    p.add_argument("--kit-cutter")
    p.add_argument("--inter-variable")
    p.add_argument("--dejavu-mono")
    p.add_argument("--dejavu-copyright")
    a = p.parse_args()
    kit = a.kit_cutter is not None
    inputs = ((a.kit_cutter, a.inter_variable, a.dejavu_mono, a.dejavu_copyright) if kit
              else (a.inter_package, a.noto_collection, a.noto_copyright))
    if any(path is None for path in inputs):
        p.error("the kit fonts need --kit-cutter, --inter-variable, --dejavu-mono and --dejavu-copyright; "
                "the report fonts need --inter-package, --noto-collection and --noto-copyright")
    for path in inputs:
        if not os.path.isfile(path):
            fail(f"{path} is missing; run scripts/setup")
    digests = read_digests(a.digests)
    if kit:
        prepare_kit(a, digests)
    else:
        prepare_report(a, digests)


if __name__ == "__main__":
    main()
