#pragma once
// The command line of velmor-render, read into a plain record: the music, key and output
// files, the block size and the parameter settings as typed. Reading only checks the shape
// of the arguments; the files and the setting texts are checked by the renderer itself.
#include <string>
#include <vector>

namespace velmor::render
{
/** One --set argument as typed: the parameter id and its value text. */
struct ParameterSetting
{
    std::string id;
    std::string value;
};

struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int maxBlockSize = 1 << 20;

    std::string musicPath;
    std::string keyPath; // empty: no key
    std::string outputPath;
    int blockSize = defaultBlockSize;
    std::vector<ParameterSetting> settings; // in the order given; a later one wins
    bool showHelp = false;
};

/** The options, or a one-line error saying what is wrong with the arguments. */
struct ParsedRenderOptions
{
    RenderOptions options;
    std::string error; // empty when the arguments are usable
};

/** Reads the arguments after the program name. --help (or -h) anywhere wins over every
    other argument, including wrong ones. */
[[nodiscard]] ParsedRenderOptions parseRenderOptions (const std::vector<std::string>& arguments);
} // namespace velmor::render
