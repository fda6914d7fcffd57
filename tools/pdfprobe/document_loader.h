// Loading the document that a pdfprobe command names, with the password of its --password option, and saving
// what the command made of it.
#pragma once

#include <string>

#include "engine/core/pdf_document.h"
#include "tools/pdfprobe/probe_commands.h"

namespace pvx::probe {

// The result of loading the file at path; -1, said on stderr, when the file cannot be read.
int LoadDocument(const std::string& path, const TArgs& args, TPDFDocument& document);
// Saves the document at path; a failure is said on stderr with its reason. 0 when saved, else 1.
int SaveDocument(TPDFDocument& document, const std::string& path);

}  // namespace pvx::probe
