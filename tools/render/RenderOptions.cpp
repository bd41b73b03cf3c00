// Reading velmor-render's command line; see RenderOptions.h.
#include "tools/render/RenderOptions.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace velmor::render
{
namespace
{
/** A whole decimal number of at most seven digits, or nothing. */
std::optional<int> readCount (const std::string& text)
{
    // The length cap keeps std::stoi in range: 9999999 fits an int. The empty check is needed
    // because all_of accepts an empty string, on which stoi would throw. Signs, spaces and points
    // fail the digit test; "0064" reads as 64.
    if (text.empty() || text.size() > 7
        || ! std::all_of (text.begin(), text.end(), [] (char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi (text);
}

/** "--name=value" split at the first '=', or the name alone with no value. */
struct Option
{
    std::string name;
    // Empty optional for "--key", but an empty string for "--key=": only the first makes the
    // parser take the next argument.
    std::optional<std::string> value;
};

Option splitOption (const std::string& argument)
{
    // Only the first '=' splits, so "--set=gain=3" gives the name "--set" and the value "gain=3".
    const auto equals = argument.find ('=');
    if (equals == std::string::npos)
        return { argument, std::nullopt };
    return { argument.substr (0, equals), argument.substr (equals + 1) };
}
} // namespace

ParsedRenderOptions parseRenderOptions (const std::vector<std::string>& arguments)
{
    ParsedRenderOptions result;
    auto& options = result.options;

    // Help is looked for before anything is parsed, so it wins over errors elsewhere on the line,
    // and even when it stands after "--" or in the place of an option's value.
    if (std::any_of (arguments.begin(), arguments.end(),
                     [] (const std::string& a) { return a == "--help" || a == "-h"; }))
    {
        options.showHelp = true;
        return result;
    }

    // Returns a copy of the result, so a failed parse still carries the options read before the
    // error.
    auto fail = [&result] (std::string message)
    {
        result.error = std::move (message);
        return result;
    };

    std::vector<std::string> files;
    bool keyGiven = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A lone "-" and an empty argument count as file names; the empty one is refused after the
        // loop.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-')
        {
            files.push_back (argument);
            continue;
        }
        if (argument == "--")
        {
            optionsEnded = true;
            continue;
        }

        auto option = splitOption (argument);
        // Checked before a value is fetched, so a misspelt last option is reported as unknown, not
        // as lacking a value. It also leaves "--set" as the only case for the final else.
        if (option.name != "--key" && option.name != "--block" && option.name != "--set")
            return fail ("unknown option '" + option.name + "'");

        // The value follows the option as "--name=value" or as the next argument.
        if (! option.value.has_value())
        {
            if (i + 1 >= arguments.size())
                return fail (option.name + " needs a value");
            // Advancing i keeps the value from being read again as a file or option. It is taken
            // even if it begins with '-'.
            option.value = arguments[++i];
        }
        const std::string& value = *option.value;

        if (option.name == "--key")
        {
            // Only the key is refused when repeated: a later "--block" replaces the earlier one,
            // and each "--set" is appended in order.
            if (keyGiven)
                return fail ("--key given more than once");
            if (value.empty())
                return fail ("--key needs a file name");
            keyGiven = true;
            options.keyPath = value;
        }
        else if (option.name == "--block")
        {
            const auto size = readCount (value);
            if (! size.has_value() || *size < 1 || *size > RenderOptions::maxBlockSize)
                return fail ("--block '" + value + "' is not a whole number from 1 to "
                             + std::to_string (RenderOptions::maxBlockSize));
            options.blockSize = *size;
        }
        else
        {
            // A further '=' stays in the value: "a=b=c" sets "a" to "b=c".
            const auto equals = value.find ('=');
            if (equals == std::string::npos || equals == 0)
                return fail ("--set '" + value + "' is not of the form ID=VALUE");
            if (equals + 1 == value.size())
                return fail ("--set '" + value + "' has no value");
            options.settings.push_back ({ value.substr (0, equals), value.substr (equals + 1) });
        }
    }

    // Files are counted only after the loop, so they may stand before, between or after the
    // options.
    if (files.empty())
        return fail ("missing the music file and the output file");
    if (files.size() == 1)
        return fail ("missing the output file");
    if (files.size() > 2)
        return fail ("unexpected argument '" + files[2] + "'");
    if (files[0].empty() || files[1].empty())
        return fail ("empty file name");

    options.musicPath = files[0];
    options.outputPath = files[1];
    return result;
}
} // namespace velmor::render
