/* Writes a one-page PDF of Japanese running text with Latin words through cairo's PDF surface. Every word is
   placed by itself at the position a typesetter would give it, so the blanks between words exist only as
   distances, as in the files of most producers; Latin words are set in dark blue, so that the text object
   changes colour, and with it its positioning, at every change of script. Usage: cairo_japanese OUT.pdf */
#include <cairo-pdf.h>
#include <cairo.h>
#include <string.h>

static const char *kLines[] = {
    "選択問題の書き方",
    "問題文の下に選択肢を並べるには、 \\begin{choices} と \\end{choices} の間に",
    "\\choice を書きます。 各選択肢は自動的に A, B, C のような記号で番号付けされます。",
    "例えば次のように書くと、 三つの選択肢が一行ずつ並びます。",
    "選択肢の幅が短いときは oneparchoices 環境を使うと 横一列に並べることができます。",
    "正解を示すには \\CorrectChoice を使います。 解答を印刷する場合は、",
    "クラスのオプションに answers を指定してください。",
    "この文書は cairo の PDF surface で作られた 試験用のファイルです。",
};

/* Latin words in a Latin face, everything else in the Japanese one. */
static int IsLatin(const char *word) {
  for (; *word; ++word)
    if ((unsigned char)*word >= 0x80) return 0;
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  cairo_surface_t *surface = cairo_pdf_surface_create(argv[1], 420, 300);
  cairo_t *cr = cairo_create(surface);
  cairo_set_font_size(cr, 9.5);
  double y = 40;
  for (size_t i = 0; i < sizeof kLines / sizeof kLines[0]; ++i, y += 16) {
    char line[512];
    strcpy(line, kLines[i]);
    double x = 30;
    for (char *word = strtok(line, " "); word; word = strtok(NULL, " ")) {
      const int latin = IsLatin(word);
      cairo_select_font_face(cr, latin ? "DejaVu Serif" : "IPAGothic", CAIRO_FONT_SLANT_NORMAL,
                             CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_source_rgb(cr, 0, 0, latin ? 0.5 : 0);
      cairo_text_extents_t extents;
      cairo_text_extents(cr, word, &extents);
      cairo_move_to(cr, x, y);
      cairo_show_text(cr, word);
      /* A word space of a third of an em. */
      x += extents.x_advance + 9.5 / 3;
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
