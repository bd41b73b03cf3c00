// The factory table (see FactoryPresets.h).
#include "processor/FactoryPresets.h"

#include <algorithm>
#include <cstring>

namespace velmor
{
namespace
{
// Values that every entry but "Default" takes, in this order, for the parameters it does not
// set itself, in place of the parameter defaults.
const ParameterOverride factoryCompletion[] = {
    { "focuslo", 20.0f },   { "focushi", 20480.0f }, { "edgelo", 0.75f },
    { "edgehi", 0.75f },    { "smoothlo", 50.0f },   { "smoothhi", 50.0f },
    { "bias", 0.0f },       { "sibilance", 0.0f },   { "autotime", 0.0f },
};

// Works in two passes: the list gives each entry its own values, then the loop appends the
// factoryCompletion values whose ids the entry does not name, so an entry's own values come first.
// "Vocal over guitars", for example, names 15 ids, among them focuslo, focushi, bias, sibilance
// and autotime; the loop adds edgelo, edgehi, smoothlo and smoothhi, which makes 19. An id in
// neither list, such as lookahead there, stays out of the entry.
[[nodiscard]] std::vector<FactoryPreset> buildFactoryPresets()
{
    // An entry's place is its factory index, so inserting or moving one shifts others, while
    // adding at the end does not. The first place is special: the loop skips it by position, not
    // by the name "Default". The texts are string literals, which live as long as the program, so
    // the table can hold bare pointers; text built at run time would need an owner that outlives
    // the table. Where a description spans several literals, each but the last ends with the space
    // for the join.
    std::vector<FactoryPreset> presets {
        { "Default", "Init",
          "Clarity at 80 % between 200 Hz and 5 kHz: the music makes room only where the key "
          "needs it, and keeps it through a phrase.",
          {} },
        { "Vocal over pad", "Voice",
          "The voice stays clear in the centre; the pad keeps its width and air.",
          { { "target", 80.0f }, { "depth", 8.0f }, { "threshold", -54.0f }, { "span", 26.0f },
            { "softness", 75.0f }, { "bias", 100.0f }, { "attack", 12.0f }, { "release", 240.0f },
            { "smooth", 65.0f }, { "autotime", 1.0f }, { "focuslo", 140.0f }, { "focushi", 9000.0f },
            { "edgelo", 1.0f }, { "edgehi", 1.2f }, { "spread", 0.35f }, { "sibilance", 70.0f },
            { "tails", 40.0f }, { "stereo", 1.0f }, { "mid", 100.0f }, { "side", 45.0f } } },
        { "Vocal over guitars", "Voice",
          "Presence for the singer through busy guitars, without a hole on every 's'.",
          { { "target", 85.0f }, { "depth", 7.0f }, { "threshold", -50.0f }, { "span", 22.0f },
            { "softness", 70.0f }, { "bias", 100.0f }, { "attack", 10.0f }, { "release", 200.0f },
            { "smooth", 55.0f }, { "autotime", 1.0f }, { "focuslo", 180.0f }, { "focushi", 7000.0f },
            { "spread", 0.3f }, { "sibilance", 85.0f }, { "tilt", 1.5f } } },
        { "Rap over beat", "Voice",
          "Quick and precise: the beat steps back word by word.",
          { { "target", 85.0f }, { "depth", 8.0f }, { "threshold", -50.0f }, { "span", 20.0f },
            { "softness", 55.0f }, { "bias", 100.0f }, { "attack", 4.0f }, { "hold", 15.0f },
            { "release", 120.0f }, { "smooth", 40.0f }, { "autotime", 1.0f }, { "focuslo", 150.0f },
            { "focushi", 10000.0f }, { "spread", 0.3f }, { "sibilance", 80.0f }, { "tails", 30.0f } } },
        { "Voice over drone", "Voice",
          "Slow, gentle room for spoken word or chant over long ambient sounds.",
          { { "target", 75.0f }, { "depth", 7.0f }, { "threshold", -56.0f }, { "span", 28.0f },
            { "softness", 85.0f }, { "attack", 35.0f }, { "hold", 40.0f }, { "release", 650.0f },
            { "smooth", 80.0f }, { "focuslo", 120.0f }, { "focushi", 8000.0f }, { "edgelo", 1.2f },
            { "edgehi", 1.2f }, { "smoothlo", 80.0f }, { "smoothhi", 80.0f }, { "spread", 0.5f },
            { "tails", 50.0f }, { "stereo", 1.0f }, { "mid", 100.0f }, { "side", 60.0f } } },
        { "Dialogue over music", "Voice",
          "Speech stays easy to follow over a music bed (film, podcasts, voice-overs): the "
          "music keeps the room through a sentence and comes back in the pauses; room tails "
          "don't count.",
          { { "target", 90.0f }, { "depth", 12.0f }, { "threshold", -52.0f }, { "span", 20.0f },
            { "softness", 60.0f }, { "bias", 100.0f }, { "attack", 20.0f }, { "hold", 80.0f },
            { "release", 250.0f }, { "smooth", 60.0f }, { "autotime", 1.0f }, { "focuslo", 120.0f },
            { "focushi", 8000.0f }, { "spread", 0.5f }, { "sibilance", 60.0f }, { "tails", 60.0f } } },
        { "Reverb gives way to the voice", "Returns",
          "On a reverb return, keyed by the dry voice: the reverb steps back under the words "
          "and blooms in the gaps.",
          { { "target", 88.0f }, { "depth", 12.0f }, { "attack", 6.0f }, { "hold", 60.0f },
            { "release", 380.0f }, { "smooth", 60.0f }, { "focuslo", 150.0f }, { "focushi", 12000.0f },
            { "spread", 0.5f }, { "tails", 40.0f } } },
        { "Delay gives way to the voice", "Returns",
          "On a delay return, keyed by the dry voice: the echoes wait for the gaps between "
          "phrases.",
          { { "target", 90.0f }, { "depth", 10.0f }, { "attack", 4.0f }, { "hold", 120.0f },
            { "release", 320.0f }, { "smooth", 55.0f }, { "focuslo", 180.0f }, { "focushi", 10000.0f },
            { "spread", 0.6f } } },
        { "Tight kick through bass", "Drums & bass",
          "A fast, deep dip in the low end; lookahead lands it before the kick.",
          { { "target", 95.0f }, { "depth", 12.0f }, { "threshold", -42.0f }, { "span", 14.0f },
            { "softness", 35.0f }, { "attack", 1.0f }, { "hold", 25.0f }, { "release", 90.0f },
            { "smooth", 20.0f }, { "lookahead", 6.0f }, { "focushi", 260.0f }, { "edgehi", 0.6f },
            { "spread", 0.6f } } },
        { "Smooth kick through bass", "Drums & bass",
          "A rounder dip: the bass gives way and swells back without pumping.",
          { { "target", 88.0f }, { "depth", 8.0f }, { "threshold", -46.0f }, { "span", 20.0f },
            { "softness", 70.0f }, { "attack", 4.0f }, { "hold", 10.0f }, { "release", 170.0f },
            { "smooth", 70.0f }, { "lookahead", 8.0f }, { "focushi", 220.0f }, { "edgehi", 0.8f },
            { "spread", 0.6f } } },
        { "Snare through synths", "Drums & bass",
          "The snare's body and crack come through dense synths; its room tail doesn't count.",
          { { "target", 88.0f }, { "depth", 7.0f }, { "threshold", -46.0f }, { "span", 18.0f },
            { "softness", 45.0f }, { "attack", 2.0f }, { "hold", 10.0f }, { "release", 120.0f },
            { "smooth", 35.0f }, { "lookahead", 3.0f }, { "focuslo", 150.0f }, { "focushi", 9000.0f },
            { "spread", 0.35f }, { "tails", 50.0f } } },
        { "Percussion space", "Drums & bass",
          "Hand drums and shakers find room in pads and keys, only as much as they need.",
          { { "target", 80.0f }, { "depth", 6.0f }, { "threshold", -50.0f }, { "span", 20.0f },
            { "softness", 55.0f }, { "attack", 3.0f }, { "release", 140.0f }, { "smooth", 40.0f },
            { "lookahead", 2.0f }, { "focuslo", 250.0f }, { "focushi", 12000.0f },
            { "spread", 0.3f } } },
        { "Lead over chords", "Instruments & stereo",
          "A lead line gets its own lane through sustained chords.",
          { { "target", 80.0f }, { "depth", 7.0f }, { "threshold", -52.0f }, { "span", 24.0f },
            { "softness", 65.0f }, { "attack", 10.0f }, { "release", 220.0f }, { "smooth", 55.0f },
            { "focuslo", 200.0f }, { "focushi", 10000.0f }, { "spread", 0.3f }, { "tonal", 60.0f },
            { "tilt", 1.0f } } },
        { "Wide pocket (centre only)", "Instruments & stereo",
          "Makes room in the centre only; the sides stay full and wide.",
          { { "target", 80.0f }, { "depth", 8.0f }, { "release", 200.0f }, { "spread", 0.35f },
            { "stereo", 1.0f }, { "mid", 100.0f }, { "side", 0.0f } } },
        { "Panned parts (left and right)", "Instruments & stereo",
          "Each side gives way only to the key on that side.",
          { { "target", 80.0f }, { "depth", 7.0f }, { "release", 180.0f }, { "stereo", 2.0f } } },
        { "DJ blend", "Mix & creative",
          "On the outgoing track, key the incoming one: they share the spectrum while you mix.",
          { { "target", 75.0f }, { "depth", 8.0f }, { "threshold", -50.0f }, { "span", 26.0f },
            { "softness", 75.0f }, { "attack", 30.0f }, { "release", 600.0f }, { "smooth", 75.0f },
            { "spread", 0.7f } } },
        { "Gentle glue", "Mix & creative",
          "Barely there: the music gives way only where it really covers the key.",
          { { "target", 65.0f }, { "depth", 4.0f }, { "threshold", -56.0f }, { "span", 30.0f },
            { "softness", 85.0f }, { "attack", 15.0f }, { "release", 320.0f }, { "smooth", 70.0f },
            { "spread", 0.8f } } },
        { "Surgical", "Mix & creative",
          "Narrow, precise dips that follow the key's notes.",
          { { "target", 92.0f }, { "depth", 12.0f }, { "softness", 40.0f }, { "attack", 3.0f },
            { "release", 80.0f }, { "smooth", 25.0f }, { "spread", 0.0f }, { "edgelo", 0.25f },
            { "edgehi", 0.25f } } },
    };

    // Entry 0 ("Default") stays empty so that it gives the parameter defaults.
    for (std::size_t i = 1; i < presets.size(); ++i)
    {
        // A reference, since the values must land in the table and not in a copy. It stays valid
        // through the inner loop: push_back may move the elements of this overrides vector, but
        // the vector object itself stays put because presets does not grow here.
        auto& overrides = presets[i].overrides;

        // An entry with few values takes the whole completion: "Panned parts (left and right)"
        // names target, depth, release and stereo, gets all nine and ends with 13. "Voice over
        // drone" names the first six ids itself and takes just bias, sibilance and autotime.
        for (const auto& completion : factoryCompletion)
        {
            // strcmp compares the text of the ids; comparing pointers would depend on whether
            // equal literals share one address. The match is exact, including case, so a misspelt
            // id counts as not named and the completion value is added beside it. Every id must be
            // a non-null string. The search also sees values appended in earlier rounds, so an id
            // listed twice in factoryCompletion would be added once.
            const bool named = std::any_of (overrides.begin(), overrides.end(), [&] (const ParameterOverride& o)
                                            { return std::strcmp (o.id, completion.id) == 0; });
            // Values are added, never replaced, so the entry's own choice wins: "Tight kick
            // through bass" keeps its focushi of 260 and edgehi of 0.6, while the missing focuslo
            // and edgelo become 20 and 0.75.
            if (! named)
                overrides.push_back (completion);
        }
    }

    return presets;
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // The first call runs the build, with its allocations, while other threads that arrive
    // meanwhile wait; later calls find the table ready. If the build throws, the static counts as
    // not initialised and the next call tries again. Being const, the table can be read from
    // several threads without a lock, and references into it stay valid until static objects are
    // destroyed at exit.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}
} // namespace velmor
