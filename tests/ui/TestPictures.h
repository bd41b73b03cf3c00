// Writes the pictures the editor's tests draw into the build tree (tests/ui/pictures beside the
// test program), so a person can open them.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace velmor::testing
{

inline juce::File testPictureFile (const juce::String& fileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("ui")
                            .getChildFile ("pictures");
    folder.createDirectory();
    return folder.getChildFile (fileName);
}

inline juce::File writeTestPicture (const juce::Image& image, const juce::String& name)
{
    auto file = testPictureFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
    return file;
}

/** The image's pixel bytes row by row without padding, so that two renders can be compared
    byte for byte (cmp) outside the test. */
inline juce::File writeRawPicture (const juce::Image& image, const juce::String& name)
{
    auto file = testPictureFile (name + ".raw");
    file.deleteFile();
    juce::FileOutputStream out (file);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    if (out.openedOk())
        for (int y = 0; y < data.height; ++y)
            out.write (data.getLinePointer (y), (size_t) (data.width * data.pixelStride));
    return file;
}

} // namespace velmor::testing
