// Registry values, kept in a small INI file of the program: $XDG_CONFIG_HOME/<program>/registry.ini
// (~/.config when the variable is unset). Each key is a section named by its root and path
// ("HKEY_CURRENT_USER\SOFTWARE\Conduit\AppPaths\Play.exe"), its values are the section's entries under their
// own names. Only text values are kept.
#pragma once

#include <string>

namespace pvx {

enum class TRegistryRoot { CurrentUser, LocalMachine };

// The registry file of the program; empty when there is no folder to place it in.
std::string RegistryFileName(const std::string& program);

// Writes one text value, creating the key, the file and its folder as needed. False when it could not be
// written (no such folder can be made, a name that the file cannot hold, a failed write).
bool RegistryWriteString(const std::string& program, TRegistryRoot root, const std::string& keyPath,
                         const std::string& valueName, const std::string& value);

}  // namespace pvx
