// A fontconfig configuration that holds only the fonts the README installs, so that the face standing in for a
// font a PDF does not embed is the same on every machine, for our renderer and for the outside renderers alike.
#pragma once

namespace pvx::test {

// Points FONTCONFIG_FILE of this process, and of every program it starts, at that configuration. Must come
// before the first font lookup of the process (fontconfig reads its configuration once). True when the
// configuration is in place.
bool UseReadmeFontsOnly();

}  // namespace pvx::test
