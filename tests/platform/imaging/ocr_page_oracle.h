// The page that recognition is tried on and the words it is judged by: the first page of a PDF drawn at
// 300 DPI by pdftoppm, and pdftotext's words of that page.
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <string>

#include "tests/support/test_support.h"

namespace pvx::test {

// The runs of letters and digits longer than one character.
inline QSet<QString> Words(const QString& text) {
  QSet<QString> words;
  for (const QString& word : text.split(QRegularExpression("[^A-Za-z0-9]+"), Qt::SkipEmptyParts))
    if (word.size() > 1) words.insert(word);
  return words;
}

// Draws the first page into "<stem>.png"; pdftoppm's exit status.
inline int RenderFirstPageAt300DPI(const std::string& pdf, const std::string& stem) {
  return RunCommand("pdftoppm -r 300 -f 1 -l 1 -singlefile -png " + ShellQuote(pdf) + " " + ShellQuote(stem)).Status;
}

inline QSet<QString> FirstPageWords(const std::string& pdf) {
  return Words(QString::fromStdString(RunCommand("pdftotext -f 1 -l 1 " + ShellQuote(pdf) + " -").Output));
}

}  // namespace pvx::test
