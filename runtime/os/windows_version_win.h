#pragma once

// The version of Windows the program runs on, read once. The old-system
// checks of the controls and the core all ask it here.

namespace runtime::os {

struct TWindowsVersion {
    // False when the system would not say; each caller decides what an
    // unknown system is taken for.
    bool Known = false;
    bool Nt = false;
    unsigned Major = 0;
    unsigned Minor = 0;

    // An NT system of at least this version.
    [[nodiscard]] bool NtAtLeast(unsigned major, unsigned minor) const {
        return Known && Nt && (Major > major || (Major == major && Minor >= minor));
    }
};

const TWindowsVersion& WindowsVersion();

}  // namespace runtime::os
