// Reading and replacing files from outside (see SafeFiles.h).
#include "processor/SafeFiles.h"

#include <sys/stat.h>

#include <cerrno>

namespace velmor
{
bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isAbsentOrRegularFile (const juce::File& file)
{
    struct stat info {};

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT && ! file.isSymbolicLink(); // a dangling link names no regular file

    return S_ISREG (info.st_mode);
}

bool writeFileAtomically (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    if (target.getFullPathName().isEmpty() || ! isAbsentOrRegularFile (target))
        return false;

    const auto folder = target.getParentDirectory();
    const auto temporaryFile = folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + "_temp",
                                                               ".tmp", false);
    // Deletes the temporary file on every path that does not rename it over the target.
    juce::TemporaryFile temporary (target, temporaryFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        const bool written = write (out);
        out.flush(); // writes what is buffered and syncs the file to disk; failures set the status

        if (! written || out.getStatus().failed())
            return false;
    }

    // Looked at again: the target may have been replaced by something else meanwhile.
    return isAbsentOrRegularFile (target) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace velmor
