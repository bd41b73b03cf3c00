// Reading typed values: what the parameter's own text entry reads counts, junk does not; and
// the inline editor's set-up.
#include "ui/ValueEntry.h"

#include "tests/ui/WidgetTestSupport.h"

namespace velmor::ui
{
namespace
{
// Checks how typed text becomes a parameter value, and how the inline editor that takes such text
// is set up. The reading tests hand a parameter id and a text to readReal, which finds the
// parameter in the fixture's tree and turns the result back into real units, so the tables can
// state plain numbers such as 100 or -24. An empty result means that the text was refused. The
// last test needs no parameter and works on a bare parent component.
struct ValueEntryTest : ::testing::Test
{
    testing::ParameterTree tree;

    [[nodiscard]] std::optional<float> readReal (const char* id, const char* text)
    {
        auto& p = tree.parameter (id);
        const auto v = readTypedValue (p, juce::String (juce::CharPointer_UTF8 (text)));
        // readTypedValue answers in the normalised range 0 to 1; converted back, the second choice
        // of "stereo" reads as 1.0.
        return v.has_value() ? std::optional<float> (p.convertFrom0to1 (*v)) : std::nullopt;
    }
};

TEST_F (ValueEntryTest, choicesTogglesAndWordsThatTheParametersRead)
{
    struct Case { const char* id; const char* text; float expected; };
    const Case cases[] {
        { "stereo", "Mid / Side", 1.0f }, { "stereo", "left / right", 2.0f }, { "stereo", " Linked ", 0.0f },
        { "linkrole", "Send", 1.0f },
        { "bypass", "On", 1.0f }, { "bypass", "off", 0.0f }, { "bypass", "Yes", 1.0f }, { "bypass", "true", 1.0f },
        { "bypass", "0.7", 1.0f },
        { "bias", "Even", 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto v = readReal (c.id, c.text);
        // An assertion that ends the test, because the next line dereferences the value.
        ASSERT_TRUE (v.has_value()) << c.id << " <- " << c.text;
        EXPECT_FLOAT_EQ (*v, c.expected) << c.id << " <- " << c.text;
    }
}

TEST_F (ValueEntryTest, junkReadsAsNothing)
{
    struct Case { const char* id; const char* text; };
    // "1" is refused for "stereo", although "0.7" is read for "bypass": the choice goes by its
    // words, not by an index.
    const Case cases[] {
        { "stereo", "Wide" }, { "stereo", "1" }, { "stereo", "" }, { "bypass", "maybe" }, { "bypass", " " },
        { "mix", "lots" }, { "mix", "NaN" }, { "mix", "-inf" }, { "bias", "late" }, { "output", "loud" },
    };
    for (const auto& c : cases)
        EXPECT_FALSE (readReal (c.id, c.text).has_value()) << c.id << " <- '" << c.text << "'";
}

TEST_F (ValueEntryTest, hugeNumbersClampToTheRange)
{
    EXPECT_FLOAT_EQ (*readReal ("mix", "99999999999999999999999999999999999999999999"), 100.0f);
    EXPECT_FLOAT_EQ (*readReal ("focuslo", "1e9"), 20.0f); // the "e" is dropped: 19 Hz, below the range
    EXPECT_FLOAT_EQ (*readReal ("output", "-1000"), -24.0f);
}

TEST_F (ValueEntryTest, openValueEntrySetsUpAPillEditorWithTheTextSelected)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    std::unique_ptr<juce::TextEditor> entry;
    openValueEntry (entry, parent, { 8, 60, 84, 22 }, juce::Font (14.0f), "9 dB");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getParentComponent(), &parent);
    EXPECT_TRUE (entry->isVisible());
    EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (8, 60, 84, 22));
    EXPECT_EQ (entry->getText(), "9 dB");
    EXPECT_EQ (entry->getHighlightedRegion(), juce::Range<int> (0, 4));
    EXPECT_EQ (entry->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (entry->getLeftIndent(), 4);
    EXPECT_EQ (entry->getTopIndent(), 0);
    EXPECT_TRUE ((bool) entry->getProperties()["valueEntry"]);
    EXPECT_TRUE (entry->getName().isEmpty());

    auto* first = entry.get();
    openValueEntry (entry, parent, { 8, 60, 84, 22 }, juce::Font (14.0f), "10 dB"); // replaces it
    EXPECT_NE (entry.get(), first);
    EXPECT_EQ (parent.getNumChildComponents(), 1);
    EXPECT_TRUE (entry->isCurrentlyModal (false)) << "a press elsewhere would not reach the field first";
    EXPECT_EQ (findOpenValueEntry (parent), entry.get());
}

// What the field commits besides Return: a press elsewhere (the framework hands a modal
// component the press first) at once, a focus loss only once it has lasted, never twice.
TEST_F (ValueEntryTest, aPressElsewhereAndALastingFocusLossCommitOnce)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    std::unique_ptr<juce::TextEditor> entry;
    int commits = 0;
    const auto open = [&]
    {
        openValueEntry (entry, parent, { 8, 60, 84, 22 }, juce::Font (14.0f), "9 dB");
        entry->onReturnKey = [&] { ++commits; endValueEntry (*entry); };
        return dynamic_cast<ValueEntryField*> (entry.get());
    };

    auto* field = open();
    ASSERT_NE (field, nullptr);
    field->inputAttemptWhenModal();
    EXPECT_EQ (commits, 1);
    EXPECT_FALSE (field->isCurrentlyModal (false)) << "the press would not go on to what was pressed";
    EXPECT_EQ (findOpenValueEntry (parent), nullptr);
    field->commit();
    EXPECT_EQ (commits, 1) << "committed twice";

    // Lost and given back around a press (a host taking the X focus to its window and the
    // framework's window taking it back): nothing. Lost for good: committed once.
    field = open();
    field->focusLost (juce::Component::focusChangedByMouseClick);
    testing::runMessages (ValueEntryField::focusLossMs / 3);
    field->focusGained (juce::Component::focusChangedDirectly);
    testing::runMessages (ValueEntryField::focusLossMs * 2);
    EXPECT_EQ (commits, 1);
    field->focusLost (juce::Component::focusChangedByMouseClick);
    testing::runMessages (ValueEntryField::focusLossMs * 2);
    EXPECT_EQ (commits, 2);
    testing::runMessages (ValueEntryField::focusLossMs * 2);
    EXPECT_EQ (commits, 2);
}
} // namespace
} // namespace velmor::ui
