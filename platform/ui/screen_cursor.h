// The cursor shown over every window of the program.
#pragma once

namespace pvx {

enum class TCursor { crDefault, crHourGlass };

// Shows the cursor over all windows until it is set again; does nothing before the program has made its
// application object (there is no screen yet).
void SetScreenCursor(TCursor cursor);

}  // namespace pvx
