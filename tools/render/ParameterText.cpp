/*
 * Turns parameter values into text and text back into normalised values, using the parameter's own
 * range, label and choice texts. Both directions branch on the parameter's kind: a switch, a
 * choice, or otherwise a plain number. Error messages from parse are built with the same helpers
 * as the listing lines, so both show ranges and choices alike. Nothing here keeps state between
 * calls.
 */
#include "ParameterText.h"

#include <cmath>
#include <string>
#include <vector>

namespace corvantis
{

namespace
{
    // A unit that starts with a colon sits right against the number, as a ratio is written;
    // another unit gets a space between.
    juce::String withUnit (float value, const juce::String& unit)
    {
        const juce::String number (value);
        if (unit.isEmpty())
            return number;
        return unit.startsWithChar (':') ? number + unit : number + " " + unit;
    }

    // A ratio carries its unit at both ends; other units appear once, after the upper end.
    juce::String range (const juce::RangedAudioParameter& p, const juce::String& unit)
    {
        const auto& r = p.getNormalisableRange();
        if (unit.startsWithChar (':'))
            return withUnit (r.start, unit) + " to " + withUnit (r.end, unit);
        return withUnit (r.start, {}) + " to " + withUnit (r.end, unit);
    }

    // The numbers shown count from 0 and are the indexes that parse accepts.
    juce::String choiceList (const juce::AudioParameterChoice& choice)
    {
        juce::String list;
        for (int i = 0; i < choice.choices.size(); ++i)
            list << (i > 0 ? ", " : "") << i << " " << choice.choices[i].quoted();
        return list;
    }

    bool isSwitch (const juce::RangedAudioParameter& p)
    {
        return dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr;
    }
}

// The number must use up the whole trimmed text: "3dB" stops at the d and fails. Words such as
// "inf" and "nan" do convert, so the finite test turns them down. Use value only when this returns
// true, since it can be written on failure too.
bool ParameterText::parseNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtod (s.c_str(), &end);
    return end != nullptr && *end == 0 && std::isfinite (value);
}

juce::String ParameterText::key (const juce::String& name)
{
    return name.toLowerCase().removeCharacters (" \t\r\n");
}

// Keeps a single row of the usual distance table. It compares UTF-8 bytes, so one accented letter
// can count as two edits, and swapped neighbours cost two: "inptu" is 2 from "input".
int ParameterText::editDistance (const juce::String& a, const juce::String& b)
{
    const auto x = a.toStdString(), y = b.toStdString();
    std::vector<int> row (y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        row[j] = (int) j;
    for (size_t i = 1; i <= x.size(); ++i)
    {
        int diagonal = row[0];
        row[0] = (int) i;
        for (size_t j = 1; j <= y.size(); ++j)
        {
            // Saved before it is overwritten, because the next column needs it as its diagonal.
            const int above = row[j];
            row[j] = std::min ({ above + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[y.size()];
}

juce::String ParameterText::describe (const juce::RangedAudioParameter& p)
{
    juce::String line = p.getParameterID().paddedRight (' ', 14) + p.getName (100).paddedRight (' ', 32);
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        const int index = choice->getIndex();
        line << "choice, default " << index << " " << choice->choices[index].quoted() << ": " << choiceList (*choice);
    }
    else if (isSwitch (p))
    {
        line << "switch on/off, default " << (p.getDefaultValue() > 0.5f ? "on" : "off");
    }
    else
    {
        const auto unit = p.getLabel();
        line << range (p, unit) << ", default " << withUnit (p.convertFrom0to1 (p.getDefaultValue()), unit);
    }
    return line;
}

// Writes normalised only on success and error only on failure.
bool ParameterText::parse (const juce::RangedAudioParameter& p, const juce::String& text, float& normalised,
                           juce::String& error)
{
    const auto id = p.getParameterID();
    const auto& r = p.getNormalisableRange();
    double value = 0;
    const bool number = parseNumber (text, value);

    if (isSwitch (p))
    {
        const auto word = text.trim().toLowerCase();
        const bool on = word == "on" || word == "yes" || word == "true" || (number && value == 1.0);
        const bool off = word == "off" || word == "no" || word == "false" || (number && value == 0.0);
        if (! on && ! off)
        {
            error = id + " is a switch: give on or off (or 1/0, yes/no, true/false), not \"" + text + "\"";
            return false;
        }
        normalised = on ? 1.0f : 0.0f;
        return true;
    }

    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        const auto& texts = choice->choices;
        int index = -1;
        if (number)
        {
            // "2" and "2.0" both pick index 2, while 2.5 or -1 falls through to the error. Text
            // that reads as a number is never compared with the choice texts.
            if (value == std::floor (value) && value >= 0 && value < texts.size())
                index = (int) value;
        }
        else
        {
            // The whole text first, then a part of it that names one choice only
            // ("U87" for "NMN U87 Ai").
            const auto wanted = key (text);
            juce::Array<int> partial;
            // Empty text matches no choice and ends in the error below.
            for (int i = 0; i < texts.size() && wanted.isNotEmpty(); ++i)
            {
                if (key (texts[i]) == wanted)
                    index = i;
                else if (key (texts[i]).contains (wanted))
                    partial.add (i);
            }
            // A full match has already set index, so partial matches count only without one.
            if (index < 0 && partial.size() == 1)
                index = partial[0];
            if (index < 0 && partial.size() > 1)
            {
                juce::StringArray fits;
                for (int i : partial)
                    fits.add (texts[i].quoted());
                error = "\"" + text + "\" fits several choices of " + id + ": " + fits.joinIntoString (", ");
                return false;
            }
        }
        if (index < 0)
        {
            error = id + " is one of " + choiceList (*choice) + " (by number or text), not \"" + text + "\"";
            return false;
        }
        normalised = p.convertTo0to1 ((float) index);
        return true;
    }

    const auto unit = p.getLabel();
    if (! number)
    {
        error = "the value of " + id + " is not a number: \"" + text + "\" (it takes " + range (p, unit) + ")";
        return false;
    }
    // The ends of the range are float values: a typed 0.1 is the 0.1 the range
    // starts at, not a shade below it.
    const double slack = 1.0e-6 * (r.end - r.start);
    // As a float 0.1 is about 0.1000000015, so a typed 0.1 falls short by 1.5e-9; over a range
    // from 0.1 to 10 the slack is about 1e-5.
    if (value < r.start - slack || value > r.end + slack)
    {
        error = "the value of " + id + " must lie from " + range (p, unit) + ", not " + text.trim();
        return false;
    }
    // The clamp pulls a value let in by the slack back inside the range before conversion.
    normalised = p.convertTo0to1 (juce::jlimit (r.start, r.end, (float) value));
    return true;
}

} // namespace corvantis
