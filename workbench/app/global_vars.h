// The workbench's global settings record, filled once from the configuration file when the main window is
// made, and the reading of that file.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/mem_ini_file.h"

namespace pvx {

struct TGlobalVars {
  bool PDFPreview = false;
  bool PDFtoImage = false;
  bool PDFtoTXT = false;
  bool PDFMerge = false;
  bool PDFSplit = false;
  bool ScantoPDF = false;
  bool OCR = false;
  bool Tools = false;
  std::string HelpLink;
  std::string Company;
  std::string Version;
  std::string TourLink;
  std::string Homepage;
  std::int32_t Color = 0;
  std::string SupportEMail;
};

extern TGlobalVars GlobalVars;

// A switch of the record and its key in the configuration.
struct TConfigSwitch {
  bool TGlobalVars::*Field;
  const char* Key;
};

// The eight switches in the order of the tabs they show.
inline constexpr TConfigSwitch kTabSwitches[] = {
    {&TGlobalVars::PDFPreview, "PDFPreview"}, {&TGlobalVars::PDFtoImage, "PDFtoImage"},
    {&TGlobalVars::PDFtoTXT, "PDFtoTXT"},     {&TGlobalVars::PDFMerge, "PDFMerge"},
    {&TGlobalVars::PDFSplit, "PDFSplit"},     {&TGlobalVars::ScantoPDF, "ScantoPDF"},
    {&TGlobalVars::OCR, "OCR"},               {&TGlobalVars::Tools, "Tools"},
};

// The configuration's one section.
inline constexpr const char* kConfigSection = "SYSTEM";

// The configuration file parsed: its lines split at CR, LF or CR LF, each line complemented back to text.
// Nothing when the file cannot be read.
std::optional<TMemIniFile> ReadConfigFile(const std::string& path);

// The settings that the configuration holds, besides the title; absent keys take their defaults.
TGlobalVars GlobalVarsFromConfig(const TMemIniFile& config);

// A text of the configuration (Windows-1252 bytes) as shown.
QString ConfigText(const std::string& ansi);

// The ribbon's colour scheme: 0 "Blue", 1 "Silver", anything else "Black".
std::string ColorSchemeName(std::int32_t color);

}  // namespace pvx
