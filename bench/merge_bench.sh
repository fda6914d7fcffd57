#!/bin/sh
# Merging large books by direct access against qpdf on the same files, in one run: wall and CPU time and
# peak resident memory of `pdfprobe merge` against `qpdf --empty --pages`, each as a ratio ours/theirs.
#   cplusplus   the C++ Annotations (1,151 pages, 4,864 links and 627 outline items that name 1,992
#               destinations, strings of a name tree; c++-annotations-pdf)
#   book        tex-manual.pdf joined 30 times (1,140 pages), its destinations strings of a name tree
#   dictbook    cplusplus with its destinations moved into a /Dests dictionary and every link and outline
#               item naming them by name objects: joined to a name tree, all of its uses change form
# RUNS sets the runs of a row (3); PROBE the pdfprobe measured.
set -eu
here=$(dirname "$0")
. "$here/timed.sh"
. "$here/compared_runs.sh"

annotations=/usr/share/doc/c++-annotations/cplusplus.pdf
join_copies "$data/tex-manual.pdf" 30 "$work/book.pdf"
qpdf --json-output "$annotations" "$work/tree.json"
python3 - "$work/tree.json" "$work/dict.json" <<'EOF'
import json, sys

document = json.load(open(sys.argv[1]))
objects = document["qpdf"][1]

def resolve(value):
    while isinstance(value, str) and value.endswith(" R") and "obj:" + value in objects:
        entry = objects["obj:" + value]
        value = entry["value"] if "value" in entry else entry["stream"]["dict"]
    return value

def name(string):
    return "/" + "".join(c if 33 <= ord(c) <= 126 and c not in "()<>[]{}/%#" else "#%02X" % ord(c) for c in string[2:])

root = resolve(objects["trailer"]["value"]["/Root"])
tree = {}
def walk(node):
    node = resolve(node)
    pairs = resolve(node.get("/Names", []))
    for i in range(0, len(pairs) - 1, 2):
        tree[pairs[i]] = pairs[i + 1]
    for kid in resolve(node.get("/Kids", [])):
        walk(kid)
walk(resolve(root["/Names"])["/Dests"])
root["/Dests"] = {name(key): value for key, value in tree.items()}
del resolve(root["/Names"])["/Dests"]

def rename(value):
    if isinstance(value, dict):
        for key in ("/Dest", "/D"):
            named = value.get(key)
            if isinstance(named, str) and named[:2] in ("u:", "b:") and (key == "/Dest" or value.get("/S") == "/GoTo"):
                value[key] = name(named)
        for item in value.values():
            rename(item)
    elif isinstance(value, list):
        for item in value:
            rename(item)
for key, entry in objects.items():
    if key != "trailer":
        rename(entry.get("value", entry.get("stream", {}).get("dict")))
json.dump(document, open(sys.argv[2], "w"))
EOF
qpdf --json-input "$work/dict.json" "$work/dictbook.pdf"
rm -f "$work/tree.json" "$work/dict.json"
mkdir -p "$work/out"

# Every row once, under $pin.
rows() {
  o=$work/out
  for pair in "$annotations $work/book.pdf" "$work/book.pdf $annotations" "$annotations $work/dictbook.pdf" \
    "$work/dictbook.pdf $annotations"; do
    set -- $pair
    compare "merge $(basename "$1" .pdf)+$(basename "$2" .pdf)" "$probe merge $o/p.pdf $1 $2" \
      qpdf "qpdf --empty --pages $1 $2 -- $o/q.pdf"
  done
}

echo "ours against qpdf: median wall and CPU time (user + system) of $runs runs taken in turn, peak resident" \
  "memory; ratios ours/theirs"
pin=
rows
