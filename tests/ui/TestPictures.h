// Writes the pictures the editor's tests draw into the build tree (tests/ui/pictures beside the
// test program), so a person can open them.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmor::testing
{

inline juce::File writeTestPicture (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("ui")
                            .getChildFile ("pictures");
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}

} // namespace velmor::testing
