// Folders of the running program and of its user, as the XDG base directory and user directory rules
// place them.
#pragma once

#include <string>

namespace pvx {

// The folder of the running executable, ending in "/"; empty when the system does not tell.
std::string ExecutableFolder();

enum class TUserFolder {
  AppData,    // per-user settings and data of programs: $XDG_CONFIG_HOME, else ~/.config
  Documents,  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else the home folder
  Music,      // XDG_MUSIC_DIR of user-dirs.dirs, else the home folder
};

// The folder's path without a trailing "/" (unless it is the root); empty when there is no home folder to
// place it in.
std::string UserFolder(TUserFolder folder);

}  // namespace pvx
