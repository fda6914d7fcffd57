#!/usr/bin/env python3
"""Measures page rendering against other renderers over folders of real files. Two surveys:

    tools/render_survey.py peers PDFPROBE FOLDER OUT.jsonl
        [--dpi 72] [--jobs 3] [--timeout 60] [--keep DIR] [--compare EARLIER.jsonl]

Page 1 of every file of FOLDER is rendered by our pdfprobe, by `pdftoppm -cropbox` and by `mutool draw`.
A pixel differs strongly when its colour distance is above ImageMagick's fuzz 25% (`compare -metric AE
-fuzz 25%`: the sum of the squared channel differences above 3 * (25% of 255)^2); the distance of two
pictures is the share of such pixels in points (a picture one pixel larger or smaller in a dimension is
compared over the common area, any other difference in size counts the uncovered area as differing). For
each page OUT.jsonl gets our distance from each peer, the peers' distance from each other and the
"excess": our distance from the nearer peer minus the peers' distance (our distance from the one peer that
rendered, when the other failed). The summary counts the pages with an excess above 2 and above 5 points
and lists those above 2; with --compare it sets them beside an earlier run's (its OUT.jsonl) and lists the
pages whose excess moved by more than 0.5 points. --keep keeps the pictures (NAME_ours.bmp,
NAME_pdftoppm.ppm, NAME_mutool.ppm, NAME as in OUT.jsonl) for a look.

    tools/render_survey.py builds BEFORE-PDFPROBE AFTER-PDFPROBE OUT.jsonl
        [--all-pages FOLDER]... [--first-page FOLDER]... [--password PW]... [--dpi 50] [--jobs 3]
        [--timeout 20] [--moved 0.5] [--keep DIR]

Sets the pages two builds of pdfprobe render beside pdftoppm's, so that a change to the renderer can be
checked for pages it moved away from (or towards) pdftoppm. Every page of the files of each --all-pages
folder and page 1 of the files of each --first-page folder are rendered by pdftoppm and by both builds. A
file is tried without a password, then with each --password in turn; files pdfinfo cannot open and pages
pdftoppm cannot render are skipped. Here a pixel differs strongly the way the render tests count it: when
any of its channels differs from pdftoppm's by more than 96 of 255, over the area both pictures cover.
OUT.jsonl gets one line per page; the summary lists the pages whose share moved by more than --moved
percentage points and the pages one build rendered and the other did not. --keep keeps the pictures
(NAME_ref.ppm, NAME_before.bmp, NAME_after.bmp) for a look.

Needs poppler-utils (pdftoppm, pdfinfo), mupdf-tools (mutool) and python3 only. These are measuring
tools, not tests: the test suite does not run them.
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

# A pixel differs strongly (builds survey) when a channel differs by more than this.
THRESHOLD = 96
# ImageMagick's fuzz 25% (peers survey): the squared colour distance above which a pixel differs.
FUZZ_SQUARED = 3 * (0.25 * 255) ** 2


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


def channel_differs(a, b, i):
    return abs(a[i] - b[i]) > THRESHOLD or abs(a[i + 1] - b[i + 1]) > THRESHOLD or abs(a[i + 2] - b[i + 2]) > THRESHOLD


def fuzz_differs(a, b, i):
    red, green, blue = a[i] - b[i], a[i + 1] - b[i + 1], a[i + 2] - b[i + 2]
    return red * red + green * green + blue * blue > FUZZ_SQUARED


def different_share(ours, theirs, differs=channel_differs, count_uncovered=False):
    """Share of the pixels of the common area for which differs() holds. With count_uncovered, pictures
    whose sizes differ by more than one pixel in a dimension are measured over the area either covers, the
    part only one covers counting as differing."""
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
            if differs(a, b, i):
                different += 1
    area = width * height
    if count_uncovered and (abs(our_width - their_width) > 1 or abs(our_height - their_height) > 1):
        covered = our_width * our_height + their_width * their_height - area
        return (different + covered - area) / covered
    return different / area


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


def picture_folder(keep):
    folder = keep or tempfile.mkdtemp(prefix="render_survey_")
    os.makedirs(folder, exist_ok=True)
    return folder


def run_all(worker, jobs, count, output_path):
    """The results of worker over the jobs, count at a time, each also written to output_path as a line."""
    results = []
    with ProcessPoolExecutor(max_workers=count) as pool, open(output_path, "w") as output:
        for result in pool.map(worker, jobs):
            results.append(result)
            output.write(json.dumps(result) + "\n")
    return results


def survey_peers(job):
    """Page 1 of the file by our build and both peers, with the three distances and our excess."""
    path, options = job
    name = hashlib.md5(path.encode()).hexdigest()[:12]
    base = os.path.join(options["folder"], name)
    result = {"file": path, "pictures": name}
    dpi, timeout = str(options["dpi"]), options["timeout"]
    commands = {
        "ours": ([options["ours"], "render", path, "1", base + "_ours.bmp", "--dpi", dpi], read_bmp, "_ours.bmp"),
        "pdftoppm": (["pdftoppm", "-r", dpi, "-f", "1", "-l", "1", "-cropbox", "-singlefile", path,
                      base + "_pdftoppm"], read_ppm, "_pdftoppm.ppm"),
        "mutool": (["mutool", "draw", "-q", "-r", dpi, "-F", "ppm", "-o", base + "_mutool.ppm", path, "1"],
                   read_ppm, "_mutool.ppm"),
    }
    pictures = {}
    for renderer, (command, reader, suffix) in commands.items():
        code, error = run(command, timeout)
        picture = base + suffix
        pictures[renderer] = reader(picture) if code == 0 and os.path.exists(picture) else None
        if pictures[renderer] is None:
            result[renderer + "_failed"] = f"{code} {error[:100]}"
        else:
            result[renderer + "_size"] = pictures[renderer][:2]

    def distance(one, other):
        if pictures[one] is None or pictures[other] is None:
            return None
        share = different_share(pictures[one], pictures[other], fuzz_differs, True)
        return None if share is None else round(100 * share, 3)

    result["ours_pdftoppm"] = distance("ours", "pdftoppm")
    result["ours_mutool"] = distance("ours", "mutool")
    result["peers"] = distance("pdftoppm", "mutool")
    ours = [d for d in (result["ours_pdftoppm"], result["ours_mutool"]) if d is not None]
    if ours:
        result["excess"] = round(min(ours) - (result["peers"] or 0), 3)
    elif pictures["pdftoppm"] is not None or pictures["mutool"] is not None:
        result["excess"] = 100.0  # a page the peers draw and we do not
    if not options["keep"]:
        for _, _, suffix in commands.values():
            if os.path.exists(base + suffix):
                os.remove(base + suffix)
    return result


def peers_summary(results, earlier):
    def label(r):
        return os.path.basename(r["file"])

    measured = [r for r in results if "excess" in r]
    print(f"{len(results)} files, {len(measured)} drawn by a peer, "
          f"{sum('ours_failed' in r for r in measured)} of them not drawn by us")

    def counts(rows):
        return (sum(r["excess"] > 2 for r in rows if "excess" in r), sum(r["excess"] > 5 for r in rows if "excess" in r))

    above2, above5 = counts(measured)
    print(f"excess above 2 points: {above2}, above 5 points: {above5}")
    if earlier is not None:
        before2, before5 = counts(earlier.values())
        print(f"earlier run: excess above 2 points: {before2}, above 5 points: {before5}")
        moved = []
        for r in measured:
            old = earlier.get(label(r), {}).get("excess")
            if old is not None and abs(r["excess"] - old) > 0.5:
                moved.append((r["excess"] - old, label(r), old, r["excess"]))
        print("excess moved by more than 0.5 points (file, earlier, now):")
        for change, name, old, new in sorted(moved):
            print(f"  {'better' if change < 0 else 'WORSE':6} {name} {old:.2f} {new:.2f}")
    print("pages with an excess above 2 points (excess, file, ours-pdftoppm, ours-mutool, peers, pictures):")
    for r in sorted(measured, key=lambda r: -r["excess"]):
        if r["excess"] > 2:
            print(f"  {r['excess']:6.2f} {label(r)} {r['ours_pdftoppm']} {r['ours_mutool']} {r['peers']} {r['pictures']}")


def main_peers(args):
    folder = picture_folder(args.keep)
    options = {"ours": os.path.abspath(args.pdfprobe), "dpi": args.dpi, "timeout": args.timeout, "folder": folder,
               "keep": bool(args.keep)}
    files = [os.path.join(args.folder, name) for name in sorted(os.listdir(args.folder))
             if name.lower().endswith(".pdf") and os.path.isfile(os.path.join(args.folder, name))]
    results = run_all(survey_peers, [(path, options) for path in files], args.jobs, args.output)
    if not args.keep:
        os.rmdir(folder)
    earlier = None
    if args.compare:
        with open(args.compare) as lines:
            earlier = {os.path.basename(r["file"]): r for r in map(json.loads, lines)}
    peers_summary(results, earlier)


def main_builds(args):
    folder = picture_folder(args.keep)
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
    results = run_all(survey_page, [page + (options,) for page in pages], args.jobs, args.output)
    if not args.keep:
        os.rmdir(folder)
    print(f"{unopened} files skipped (pdfinfo cannot open them with the passwords given)")
    summary(results, args.moved)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="survey", required=True)
    peers = commands.add_parser("peers")
    peers.add_argument("pdfprobe")
    peers.add_argument("folder")
    peers.add_argument("output")
    peers.add_argument("--dpi", type=int, default=72)
    peers.add_argument("--jobs", type=int, default=3)
    peers.add_argument("--timeout", type=int, default=60)
    peers.add_argument("--keep")
    peers.add_argument("--compare")
    builds = commands.add_parser("builds")
    builds.add_argument("before")
    builds.add_argument("after")
    builds.add_argument("output")
    builds.add_argument("--all-pages", action="append", default=[])
    builds.add_argument("--first-page", action="append", default=[])
    builds.add_argument("--password", action="append", default=[])
    builds.add_argument("--dpi", type=int, default=50)
    builds.add_argument("--jobs", type=int, default=3)
    builds.add_argument("--timeout", type=int, default=20)
    builds.add_argument("--moved", type=float, default=0.5)
    builds.add_argument("--keep")
    args = parser.parse_args()
    return main_peers(args) if args.survey == "peers" else main_builds(args)


if __name__ == "__main__":
    sys.exit(main())
