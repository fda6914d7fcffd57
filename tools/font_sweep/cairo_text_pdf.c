/* One line of text in one font file, written by cairo's PDF surface: cairo chooses how to embed the font
 * (a TrueType, CFF or Type 1 subset, simple or composite), which is what the font sweep wants to see.
 * Usage: cairo_text_pdf OUT.pdf FONTFILE SIZE TEXT (TEXT in UTF-8). */
#include <cairo-ft.h>
#include <math.h>
#include <cairo-pdf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s OUT.pdf FONTFILE SIZE TEXT\n", argv[0]);
    return 2;
  }
  const double size = atof(argv[3]);
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[2], 0, &face)) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);

  /* Measure first, so that the page just holds the line; whole points give whole pixels at the resolutions
   * the tests use. */
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* measure = cairo_create(scratch);
  cairo_set_font_face(measure, fontFace);
  cairo_set_font_size(measure, size);
  cairo_text_extents_t extents;
  cairo_text_extents(measure, argv[4], &extents);
  cairo_destroy(measure);
  cairo_surface_destroy(scratch);

  /* Whole points for the start of the line: pdftoppm puts it on a whole pixel. */
  const double margin = round(size / 3);
  cairo_surface_t* surface =
      cairo_pdf_surface_create(argv[1], ceil(extents.x_advance + 2 * margin), ceil(size * 3 + 2 * margin));
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, margin, round(margin + size * 1.8));
  cairo_show_text(cr, argv[4]);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const int failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(fontFace);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return failed;
}
