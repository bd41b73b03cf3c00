// Files from outside: reading only regular files (a FIFO would block the reader, a device
// would feed it without end), and replacing a file in one step: the new contents go to a hidden temporary file beside the
// target, every write and the final flush to disk are checked, and only then is the temporary
// renamed over the target. On any failure the target is left as it was and the temporary is
// removed, so a full disk or a crash never leaves a cut file behind.
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace velmor
{
/** True when the path names a regular file (also through a symbolic link). */
[[nodiscard]] bool isRegularFile (const juce::File& file);

/** True when the path names nothing yet or a regular file (also through a symbolic link):
    the only targets writeFileAtomically replaces. A device, a FIFO or a socket is not. */
[[nodiscard]] bool isAbsentOrRegularFile (const juce::File& file);

/** Writes through `write`, which returns false when it could not write everything, into a
    hidden temporary file beside the target whose name never ends in the target's extension,
    then renames it over the target. Returns true when the target holds the new contents;
    false, with the target as it was, for a target that is not absent or a regular file, a
    folder that cannot take the temporary file, or any failed write. */
[[nodiscard]] bool writeFileAtomically (const juce::File& target,
                                        const std::function<bool (juce::OutputStream&)>& write);
} // namespace velmor
