#!/bin/sh
# Makes the Japanese test files of this folder again: running text with Latin words between, from two
# producers.
#   cairo.pdf    cairo's PDF surface (cairo_japanese.c), with IPAGothic and DejaVu Serif
#   platex.pdf   pLaTeX and dvipdfmx (choices.tex), with the IPA fonts
#   uplatex.pdf  upLaTeX and dvipdfmx (choices.tex in jsarticle), with the IPA fonts
# Needs: a C compiler, libcairo2-dev, fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-dejavu-core and
# texlive-lang-japanese (platex, uplatex, dvipdfmx and the ptex-fontmaps maps).
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cc -o cairo_japanese "$here/cairo_japanese.c" $(pkg-config --cflags --libs cairo)
./cairo_japanese "$here/cairo.pdf"
cp "$here/choices.tex" .
platex -interaction=nonstopmode choices.tex > /dev/null
dvipdfmx -q -f ptex-ipa.map -o "$here/platex.pdf" choices.dvi
sed 's/\\documentclass\[a5paper\]{jarticle}/\\documentclass[uplatex,a5paper]{jsarticle}/' "$here/choices.tex" > uchoices.tex
uplatex -interaction=nonstopmode uchoices.tex > /dev/null
dvipdfmx -q -f uptex-ipa.map -o "$here/uplatex.pdf" uchoices.dvi
