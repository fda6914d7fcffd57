#!/bin/sh
# Makes the Japanese test files of this folder again: running text with Latin words between, from two
# producers.
#   cairo.pdf    cairo's PDF surface (cairo_japanese.c), with IPAGothic and DejaVu Serif
#   platex.pdf   pLaTeX and dvipdfmx (choices.tex), with the IPA fonts
#   uplatex.pdf  upLaTeX and dvipdfmx (choices.tex in jsarticle), with the IPA fonts
#   lualatex.pdf LuaLaTeX with LuaTeX-ja (choices.tex in ltjsarticle), with Noto Serif and Sans CJK JP
# Needs: a C compiler, libcairo2-dev, fonts-ipafont-gothic, fonts-ipafont-mincho, fonts-dejavu-core,
# fonts-noto-cjk, texlive-lang-japanese (platex, uplatex, dvipdfmx, the ptex-fontmaps maps, LuaTeX-ja),
# texlive-luatex and texlive-latex-recommended.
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
sed 's/\\documentclass\[a5paper\]{jarticle}/\\documentclass[a5paper]{ltjsarticle}\\usepackage{luatexja-fontspec}\\setmainjfont{Noto Serif CJK JP}\\setsansjfont{Noto Sans CJK JP}/' "$here/choices.tex" > lchoices.tex
lualatex -interaction=nonstopmode lchoices.tex > /dev/null
cp lchoices.pdf "$here/lualatex.pdf"
