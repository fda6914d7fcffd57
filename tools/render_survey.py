#!/usr/bin/env python3
"""Sets the pages two builds of pdfprobe render beside pdftoppm's, so that a change to the renderer can be
checked for pages it moved away from (or towards) pdftoppm.

    tools/render_survey.py BEFORE-PDFPROBE AFTER-PDFPROBE OUT.jsonl
        [--all-pages FOLDER]... [--first-page FOLDER]... [--password PW]... [--dpi 50] [--jobs 3]
        [--timeout 20] [--moved 0.5] [--keep DIR]

Every page of the files of each --all-pages folder and page 1 of the files of each --first-page folder are
rendered by pdftoppm and by both builds. A file is tried without a password, then with each --password in
turn; files pdfinfo cannot open and pages pdftoppm cannot render are skipped. For each page the share of strongly different pixels is
measured the way the render tests measure it (a pixel counts when any of its channels differs from
pdftoppm's by more than 96 of 255, over the area both pictures cover). OUT.jsonl gets one line per page;
the summary printed at the end lists the pages whose share moved by more than --moved percentage points and
the pages one build rendered and the other did not. --keep keeps the pictures (NAME_ref.ppm,
NAME_before.bmp, NAME_after.bmp) for a look.

Needs poppler-utils (pdftoppm, pdfinfo) and python3 only.
"""
import argparse
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ProcessPoolExecutor

THRESHOLD = 96


def read_ppm(path):
    """(width, height, RGB bytes top row first) of a binary PPM, None when it is not one."""
    data = open(path, "rb").read()
    tokens, at = [], 0
    while len(tokens) < 4 and at < len(data):
        while at < len(data) and data[at:at + 1].isspace():
            at += 1
        start = at
        while at < len(data) and not data[at:at + 1].isspace():
            at += 1
        tokens.append(data[start:at])
    if len(tokens) < 4 or tokens[0] != b"P6" or tokens[3] != b"255":
        return None
    width, height = int(tokens[1]), int(tokens[2])
    pixels = data[at + 1:at + 1 + width * height * 3]
    return (width, height, pixels) if len(pixels) == width * height * 3 else None


def read_bmp(path):
    """(width, height, RGB bytes top row first) of a 24 or 32 bit BMP, None when it is not one."""
    data = open(path, "rb").read()
    if len(data) < 54 or data[:2] != b"BM":
        return None
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        return None
    bottom_up = height > 0
    height = abs(height)
    stride = ((width * bits + 31) // 32) * 4
    step = bits // 8
    if offset + stride * height > len(data):
        return None
    pixels = bytearray(width * height * 3)
    for y in range(height):
        start = offset + ((height - 1 - y) if bottom_up else y) * stride
        row = data[start:start + width * step]
        at = y * width * 3
        pixels[at:at + width * 3:3] = row[2::step]
        pixels[at + 1:at + width * 3:3] = row[1::step]
        pixels[at + 2:at + width * 3:3] = row[0::step]
    return width, height, bytes(pixels)


def different_share(ours, theirs):
    """Share of the pixels of the common area in which some channel differs by more than THRESHOLD."""
    our_width, our_height, our_pixels = ours
    their_width, their_height, their_pixels = theirs
    width, height = min(our_width, their_width), min(our_height, their_height)
    if width * height == 0:
        return None
    different = 0
    for y in range(height):
        a = our_pixels[y * our_width * 3:(y * our_width + width) * 3]
        b = their_pixels[y * their_width * 3:(y * their_width + width) * 3]
        if a == b:
            continue
        for i in range(0, width * 3, 3):
            if (abs(a[i] - b[i]) > THRESHOLD or abs(a[i + 1] - b[i + 1]) > THRESHOLD
                    or abs(a[i + 2] - b[i + 2]) > THRESHOLD):
                different += 1
    return different / (width * height)


def run(command, timeout):
    """Exit code (or "timeout") and the end of stderr."""
    try:
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=timeout)
        return done.returncode, done.stderr.decode("utf-8", "replace").strip()[-300:]
    except subprocess.TimeoutExpired:
        return "timeout", ""


def page_count(path, password, timeout):
    command = ["pdfinfo"] + (["-upw", password] if password else []) + [path]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return 0
    for line in done.stdout.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def pages_of(path, all_pages, passwords, timeout):
    """(path, page, password) of the pages to survey in the file; empty when pdfinfo cannot open it."""
    for password in [""] + passwords:
        count = page_count(path, password, timeout)
        if count:
            return [(path, page, password) for page in range(1, (count if all_pages else 1) + 1)]
    return []


def survey_page(job):
    path, page, password, options = job
    name = hashlib.md5(f"{path}:{page}".encode()).hexdigest()[:12]
    base = os.path.join(options["folder"], name)
    result = {"file": path, "page": page, "pictures": name}
    with_password = ["-upw", password] if password else []
    code, _ = run(["pdftoppm", "-r", str(options["dpi"]), "-f", str(page), "-l", str(page), "-singlefile"] +
                      with_password + [path, base + "_ref"], options["timeout"])
    theirs = read_ppm(base + "_ref.ppm") if code == 0 and os.path.exists(base + "_ref.ppm") else None
    if theirs is None:
        result["pdftoppm"] = f"failed ({code})"
        return result
    for build in ("before", "after"):
        picture = f"{base}_{build}.bmp"
        command = [options[build], "render", path, str(page), picture, "--dpi", str(options["dpi"])]
        code, error = run(command + (["--password", password] if password else []), options["timeout"])
        ours = read_bmp(picture) if code == 0 and os.path.exists(picture) else None
        result[build] = different_share(ours, theirs) if ours else None
        result[build + "_exit"] = code
        result[build + "_stderr"] = error
    if not options["keep"]:
        for suffix in ("_ref.ppm", "_before.bmp", "_after.bmp"):
            if os.path.exists(base + suffix):
                os.remove(base + suffix)
    return result


def summary(results, moved):
    def label(r):
        return f"{os.path.basename(os.path.dirname(r['file']))}/{os.path.basename(r['file'])}"

    compared = [r for r in results if "pdftoppm" not in r]
    both = [r for r in compared if r["before"] is not None and r["after"] is not None]
    print(f"{len(results)} pages, {len(results) - len(compared)} skipped (pdftoppm failed), "
          f"{len(compared)} compared, {len(both)} rendered by both builds, "
          f"{sum(r['before'] != r['after'] for r in both)} with a changed share")
    changes = sorted((r for r in both if abs(r["after"] - r["before"]) * 100 > moved),
                     key=lambda r: r["after"] - r["before"])
    print(f"moved by more than {moved} points (file, page, before %, after %, pictures):")
    for r in changes:
        word = "better" if r["after"] < r["before"] else "WORSE"
        print(f"  {word:6} {label(r)} {r['page']} {100 * r['before']:.2f} {100 * r['after']:.2f} {r['pictures']}")
    print("rendered by one build only (file, page, before exit, after exit, after stderr):")
    for r in compared:
        if (r["before"] is None) != (r["after"] is None):
            print(f"  {label(r)} {r['page']} {r['before_exit']} {r['after_exit']} {r['after_stderr'][:100]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("output")
    parser.add_argument("--all-pages", action="append", default=[])
    parser.add_argument("--first-page", action="append", default=[])
    parser.add_argument("--password", action="append", default=[])
    parser.add_argument("--dpi", type=int, default=50)
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=int, default=20)
    parser.add_argument("--moved", type=float, default=0.5)
    parser.add_argument("--keep")
    args = parser.parse_args()

    folder = args.keep or tempfile.mkdtemp(prefix="render_survey_")
    os.makedirs(folder, exist_ok=True)
    options = {"before": os.path.abspath(args.before), "after": os.path.abspath(args.after), "dpi": args.dpi,
               "timeout": args.timeout, "folder": folder, "keep": bool(args.keep)}
    pages, unopened = [], 0
    for folders, all_pages in ((args.all_pages, True), (args.first_page, False)):
        for pdf_folder in folders:
            for name in sorted(os.listdir(pdf_folder)):
                path = os.path.join(pdf_folder, name)
                if os.path.isfile(path):
                    found = pages_of(path, all_pages, args.password, args.timeout)
                    pages += found
                    unopened += not found
    results = []
    with ProcessPoolExecutor(max_workers=args.jobs) as pool, open(args.output, "w") as output:
        for result in pool.map(survey_page, [page + (options,) for page in pages]):
            results.append(result)
            output.write(json.dumps(result) + "\n")
    if not args.keep:
        os.rmdir(folder)
    print(f"{unopened} files skipped (pdfinfo cannot open them with the passwords given)")
    summary(results, args.moved)


if __name__ == "__main__":
    sys.exit(main())
