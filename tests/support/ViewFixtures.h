#pragma once

#include "processor/Processor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace corvantis::test
{
    // Records "begin ID", "set ID" and "end ID" for the named parameters, in
    // the order the host would see them.
    class GestureRecorder : private juce::AudioProcessorParameter::Listener
    {
    public:
        GestureRecorder (BrakmoorProcessor& p, std::initializer_list<const char*> ids)
        {
            for (auto* id : ids)
                if (auto* parameter = p.parameters.getParameter (id))
                {
                    parameter->addListener (this);
                    watched.push_back ({ parameter, id });
                }
        }

        ~GestureRecorder() override
        {
            for (auto& w : watched)
                w.parameter->removeListener (this);
        }

        std::vector<juce::String> events;

        // Gesture events only (no "set"), which is what the ordering checks need.
        std::vector<juce::String> gestures() const
        {
            std::vector<juce::String> out;
            for (auto& e : events)
                if (! e.startsWith ("set "))
                    out.push_back (e);
            return out;
        }

    private:
        struct Watched { juce::AudioProcessorParameter* parameter; juce::String id; };

        juce::String idOf (int index) const
        {
            for (auto& w : watched)
                if (w.parameter->getParameterIndex() == index)
                    return w.id;
            return "?";
        }

        void parameterValueChanged (int index, float) override { events.push_back ("set " + idOf (index)); }
        void parameterGestureChanged (int index, bool starting) override
        {
            events.push_back ((starting ? "begin " : "end ") + idOf (index));
        }

        std::vector<Watched> watched;
    };

    // A synthetic mouse event on a component (no window needed).
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                     juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                     int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 downAt, now, clicks, position != downAt);
    }

    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
    {
        return mouseAt (c, position, position);
    }

    // Paints a component (and its children) into an ARGB image at a scale.
    inline juce::Image render (juce::Component& c, float scale = 1.0f)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                           juce::roundToInt ((float) c.getHeight() * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
        return image;
    }

    // A review folder below <build>/review. Test processes run in parallel and
    // make these folders at the same moment: juce::File::createDirectory gives
    // up when another process made a parent first, std::filesystem does not.
    inline juce::File reviewFolder (const char* name)
    {
        auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                       .getParentDirectory().getParentDirectory().getChildFile ("review").getChildFile (name);
        std::error_code ignored;
        std::filesystem::create_directories (dir.getFullPathName().toStdString(), ignored);
        return dir;
    }

    // Review pictures of the views go beside the build's test binaries: <build>/review/views.
    inline juce::File reviewFolder() { return reviewFolder ("views"); }

    inline void saveReview (const juce::Image& image, const juce::String& name)
    {
        auto file = reviewFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        ASSERT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << file.getFullPathName();
    }

    // How far two colours are apart, 0 ... 255 per channel at most.
    inline int colourDistance (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
    }

    inline juce::Colour pixelAt (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt (juce::roundToInt (std::floor (x)), juce::roundToInt (std::floor (y)));
    }

    // Sets a raw parameter value as the audio thread reads it.
    inline void setRaw (BrakmoorProcessor& p, const char* id, float value)
    {
        p.parameters.getRawParameterValue (id)->store (value);
    }
}
