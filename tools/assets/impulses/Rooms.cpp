/*
 * Renders the two-channel impulse response of one source from a recipe section. render reads and
 * checks the section, then shapes decaying noise for a plate, or fades image-source reflections
 * over into such noise for a room. Both paths describe frequency by the same eight octave bands,
 * which bandWeights blends into smooth curves. The random streams are seeded from section name,
 * seed, source and channel. Tone shaping, end fade and level scaling follow in that order, so that
 * the level applies to the finished signal.
 */
#include "Rooms.h"

#include "ToneShape.h"

#include <array>
#include <cmath>

namespace corvantis
{

using namespace DspKit;

namespace Rooms
{
    namespace
    {
        constexpr int numBands = 8;
        // A recipe lists its band values in this order, lowest first; bandWeights needs them
        // ascending.
        constexpr double bandCentres[numBands] = { 63, 125, 250, 500, 1000, 2000, 4000, 8000 };
        // Air absorption in dB per km (about 20 degrees C, 50 % humidity).
        constexpr double airDbPerKm[numBands] = { 0.1, 0.4, 1.0, 1.9, 3.7, 9.7, 32.8, 117.0 };
        constexpr double speedOfSound = 343.0;

        using Bands = std::array<double, numBands>;

        // Weights of the octave bands at f: they sum to 1 (raised-cosine
        // crossovers an octave wide), so a band-wise gain interpolates smoothly.
        Bands bandWeights (double f)
        {
            Bands w {};
            // Outside the outer centres the edge band takes the whole weight, so values stay
            // constant below 63 Hz and above 8 kHz.
            if (f <= bandCentres[0])
            {
                w[0] = 1.0;
                return w;
            }
            if (f >= bandCentres[numBands - 1])
            {
                w[numBands - 1] = 1.0;
                return w;
            }
            for (int b = 0; b + 1 < numBands; ++b)
                if (f < bandCentres[b + 1])
                {
                    // t runs from 0 to 1 on a logarithmic scale between two centres. At 707 Hz,
                    // between 500 and 1000, t is 0.5 and both bands weigh 0.5; at exactly 500 Hz t
                    // is 0 and the 500 Hz band has it all.
                    const double t = std::log2 (f / bandCentres[b]) / std::log2 (bandCentres[b + 1] / bandCentres[b]);
                    const double c = std::cos (0.5 * pi * t);
                    w[(size_t) b] = c * c;
                    w[(size_t) b + 1] = 1.0 - c * c;
                    break;
                }
            return w;
        }

        double interpolate (const Bands& values, double f)
        {
            // The weights are not negative and sum to 1, so the result lies between the smallest
            // and the largest band value.
            const auto w = bandWeights (f);
            double v = 0.0;
            for (int b = 0; b < numBands; ++b)
                v += w[(size_t) b] * values[(size_t) b];
            return v;
        }

        bool readBands (const Recipe& r, const juce::String& section, const char* key, Bands& out, juce::String& error)
        {
            // error must be empty on entry, or a good list counts as a failure. On error v can be
            // shorter than numBands, so the test has to come before the copy; numbers beyond the
            // eighth are ignored.
            const auto v = r.numbers (section, key, numBands, error);
            if (error.isNotEmpty())
                return false;
            for (int b = 0; b < numBands; ++b)
                out[(size_t) b] = v[(size_t) b];
            return true;
        }

        struct Point
        {
            double x, y, z;
        };

        bool readPoints (const Recipe& r, const juce::String& section, const char* key, std::vector<Point>& out,
                         juce::String& error)
        {
            // Points are collected over repeated keys as well as several triples on one line:
            // "receivers = 1 2 1 3 2 1" gives two points.
            for (const auto& v : r.all (section, key, 3, error))
            {
                // The minimum count of 3 still lets 4 or 5 numbers through, hence the separate
                // test.
                if (v.size() % 3 != 0)
                {
                    error = "[" + section + "] " + key + " takes x y z triples";
                    return false;
                }
                for (size_t i = 0; i + 2 < v.size(); i += 3)
                    out.push_back ({ v[i], v[i + 1], v[i + 2] });
            }
            // Recipe::all stays silent about a missing key, so it is reported here. On success out
            // therefore holds at least one point, which render relies on for dims[0].
            if (error.isEmpty() && out.empty())
                error = "[" + section + "] has no \"" + key + "\"";
            return error.isEmpty();
        }

        // Holds lengths in metres, to match speedOfSound. render fills it step by step: surfaces
        // and volume must be set before eyring can work out rt60.
        struct Room
        {
            Point size {};
            Bands walls {}, floor {}, ceiling {}; // absorption coefficients
            Bands rt60 {};                        // seconds
            double volume = 0.0;
        };

        // Eyring with air absorption, from the surfaces of the shoebox.
        Bands eyring (const Room& room)
        {
            const auto& d = room.size;
            const double sFloor = d.x * d.y, sWalls = 2.0 * (d.x * d.z + d.y * d.z);
            const double total = 2.0 * sFloor + sWalls;
            Bands t {};
            for (int b = 0; b < numBands; ++b)
            {
                // Mean absorption, weighted by area. A room of 5 x 4 x 3 has 20 of floor, 20 of
                // ceiling and 54 of walls, so the walls count for 54 of 94 parts.
                const double mean = (sFloor * room.floor[(size_t) b] + sFloor * room.ceiling[(size_t) b]
                                     + sWalls * room.walls[(size_t) b])
                                    / total;
                // Turns dB per km into an energy loss exponent per metre: at 1 kHz 3.7 / 1000 /
                // 4.343 is about 0.00085.
                const double m = airDbPerKm[b] / 1000.0 / (10.0 * std::log10 (std::exp (1.0)));
                // The clamp keeps the logarithm finite and away from zero. With the 5 x 4 x 3 room
                // and a mean of 0.2 at 1 kHz, 0.161 * 60 / (20.98 + 0.20) gives about 0.46 s.
                t[(size_t) b] = 0.161 * room.volume / (-total * std::log (1.0 - juce::jlimit (0.001, 0.99, mean))
                                                       + 4.0 * m * room.volume);
            }
            return t;
        }

        // Adds a band-limited impulse at a fractional position (Hann-windowed sinc).
        void addImpulse (Signal& x, double position, double amplitude)
        {
            constexpr int halfWidth = 8;
            // The kernel covers 16 samples around the position and its window reaches zero at a
            // distance of 8. A whole-number position falls on the sinc's zeros elsewhere, which
            // leaves practically one sample of the full amplitude.
            const auto centre = (int) std::floor (position);
            for (int i = centre - halfWidth + 1; i <= centre + halfWidth; ++i)
            {
                // Parts of the kernel beyond either end are dropped, not folded back.
                if (i < 0 || i >= (int) x.size())
                    continue;
                const double d = i - position;
                const double sinc = std::abs (d) < 1.0e-12 ? 1.0 : std::sin (pi * d) / (pi * d);
                const double window = 0.5 + 0.5 * std::cos (pi * d / halfWidth);
                x[(size_t) i] += amplitude * sinc * window;
            }
        }

        // The image-source early response of one source at one receiver, for the
        // first `length` samples, time zero at the direct sound's arrival.
        Signal earlyReflections (const Room& room, Point src, Point rcv, int length, double jitterMs, Random& rng)
        {
            const auto& d = room.size;
            const double direct = std::sqrt ((src.x - rcv.x) * (src.x - rcv.x) + (src.y - rcv.y) * (src.y - rcv.y)
                                             + (src.z - rcv.z) * (src.z - rcv.z));
            // The longest path that can still arrive within length samples of the direct sound.
            const double maxPath = direct + speedOfSound * length / sampleRate;
            // Image positions repeat every two room lengths, so this many repeats reach maxPath;
            // the extra one makes up for the offsets of source and receiver.
            const int nx = (int) std::ceil (maxPath / (2.0 * d.x)) + 1;
            const int ny = (int) std::ceil (maxPath / (2.0 * d.y)) + 1;
            const int nz = (int) std::ceil (maxPath / (2.0 * d.z)) + 1;

            Bands beta[3] {};
            for (int b = 0; b < numBands; ++b)
            {
                // Absorption is a share of energy while the images carry amplitude, hence the
                // root: a coefficient of 0.36 reflects 0.8.
                beta[0][(size_t) b] = std::sqrt (1.0 - room.walls[(size_t) b]);
                beta[1][(size_t) b] = std::sqrt (1.0 - room.floor[(size_t) b]);
                beta[2][(size_t) b] = std::sqrt (1.0 - room.ceiling[(size_t) b]);
            }

            // Each band has its own gains per reflection, so each collects its own train of
            // impulses; they are joined by frequency at the end.
            std::vector<Signal> trains (numBands, Signal ((size_t) length, 0.0));
            for (int ix = -nx; ix <= nx; ++ix)
                for (int qx = 0; qx <= 1; ++qx)
                {
                    // qx = 1 mirrors the source in the wall at x = 0 and ix moves it by whole
                    // double room lengths. The y and z loops work alike, with the floor at z = 0.
                    const double px = (1 - 2 * qx) * src.x + 2.0 * ix * d.x - rcv.x;
                    if (std::abs (px) > maxPath)
                        continue;
                    // Counts the wall hits: |ix - qx| at x = 0 and |ix| at the far wall. ix = 0,
                    // qx = 1 is one hit on the near wall, ix = 1, qx = 1 one on the far wall, ix =
                    // 1, qx = 0 one on each.
                    const int wallsX = std::abs (ix - qx) + std::abs (ix);
                    for (int iy = -ny; iy <= ny; ++iy)
                        for (int qy = 0; qy <= 1; ++qy)
                        {
                            const double py = (1 - 2 * qy) * src.y + 2.0 * iy * d.y - rcv.y;
                            // Skipping here saves the whole z loop for columns of images that are
                            // already too far away.
                            if (px * px + py * py > maxPath * maxPath)
                                continue;
                            const int wallsY = std::abs (iy - qy) + std::abs (iy);
                            for (int iz = -nz; iz <= nz; ++iz)
                                for (int qz = 0; qz <= 1; ++qz)
                                {
                                    const int floorHits = std::abs (iz - qz), ceilingHits = std::abs (iz);
                                    const int order = wallsX + wallsY + floorHits + ceilingHits;
                                    if (order == 0)
                                        continue; // the direct sound is not part of the room response
                                    const double pz = (1 - 2 * qz) * src.z + 2.0 * iz * d.z - rcv.z;
                                    const double r = std::sqrt (px * px + py * py + pz * pz);
                                    if (r >= maxPath)
                                        continue;
                                    // Higher orders arrive a little scattered, which breaks the
                                    // regular lattice of a perfect shoebox (flutter).
                                    const double spread = jitterMs * 0.001 * std::min (1.0, (order - 1) / 3.0);
                                    // First-order images get no scatter, second-order ones a third
                                    // of jitterMs and those from order 4 on all of it. One random
                                    // number is drawn for each image that passes the tests above,
                                    // so a change to the loops or tests also changes the jitter of
                                    // later images.
                                    const double t = (r - direct) / speedOfSound + spread * rng.uniform (-1.0, 1.0);
                                    // Scatter may move an early image ahead of the direct sound;
                                    // it is then held at time zero.
                                    const double position = std::max (0.0, t * sampleRate);
                                    if (position >= length - 1)
                                        continue;
                                    for (int b = 0; b < numBands; ++b)
                                    {
                                        // Reflection losses, air loss and 1 / r spreading
                                        // multiply. Over 34.3 m the 8 kHz band loses about 4 dB to
                                        // air, a factor of 0.63. r cannot be 0: the images lie
                                        // outside the room and render admits only receivers
                                        // strictly inside.
                                        const double g = std::pow (beta[0][(size_t) b], wallsX + wallsY)
                                                         * std::pow (beta[1][(size_t) b], floorHits)
                                                         * std::pow (beta[2][(size_t) b], ceilingHits)
                                                         * std::pow (10.0, -airDbPerKm[b] * r / 1000.0 / 20.0) / r;
                                        addImpulse (trains[(size_t) b], position, g);
                                    }
                                }
                        }
                }

            // Each band's train through its crossover band, in one transform.
            const int n = nextPowerOfTwo (2 * length);
            std::vector<Complex> sum ((size_t) n);
            std::vector<Bands> weights ((size_t) n);
            for (int k = 0; k < n; ++k)
                weights[(size_t) k] = bandWeights (binFrequency (k, n));
            for (int b = 0; b < numBands; ++b)
            {
                const auto s = spectrum (trains[(size_t) b], n);
                // The weights of a bin sum to 1, so a reflection with the same gain in each band
                // comes out as a plain impulse again.
                for (int k = 0; k < n; ++k)
                    sum[(size_t) k] += weights[(size_t) k][(size_t) b] * s[(size_t) k];
            }
            fft (sum, true);
            return realPart (sum, length);
        }

        // Decaying noise: per frame of a short-time transform each frequency is
        // scaled by level(t) * 10^(-3 t / T(f)), so the decay follows T(f) smoothly.
        Signal diffuseTail (const Bands& rt60, double level, int length, Random& rng)
        {
            constexpr int frame = 1024, hop = 256;
            Signal out ((size_t) length + frame, 0.0);
            std::vector<double> window ((size_t) frame);
            for (int i = 0; i < frame; ++i)
                window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / frame);

            std::vector<double> decayPerSecond ((size_t) frame); // in dB, per bin
            // A decay time of 0.5 s becomes 120 dB per second. The floor of 0.02 s limits the rate
            // to 3000 dB per second and avoids a division by zero.
            for (int k = 0; k < frame; ++k)
                decayPerSecond[(size_t) k] = 60.0 / std::max (0.02, interpolate (rt60, binFrequency (k, frame)));

            // Hann analysis and synthesis at a quarter-frame hop add up to 1.5.
            const double norm = level / 1.5;
            std::vector<Complex> buffer ((size_t) frame);
            // Starting before time zero gives the first samples their full set of overlapping
            // frames, here those at -768, -512, -256 and 0.
            for (int start = -frame + hop; start < length; start += hop)
            {
                for (int i = 0; i < frame; ++i)
                    buffer[(size_t) i] = window[(size_t) i] * rng.gauss();
                fft (buffer, false);
                // A frame decays as a whole, by the time at its middle. Frames centred before zero
                // count as time zero, so they are not raised above level.
                const double t = std::max (0.0, (start + frame / 2) / sampleRate);
                for (int k = 0; k < frame; ++k)
                    buffer[(size_t) k] *= norm * std::pow (10.0, -decayPerSecond[(size_t) k] * t / 20.0);
                fft (buffer, true);
                for (int i = 0; i < frame; ++i)
                {
                    // The second window smooths the joins between frames; samples outside 0 ...
                    // length are discarded.
                    const int at = start + i;
                    if (at >= 0 && at < length)
                        out[(size_t) at] += window[(size_t) i] * buffer[(size_t) i].real();
                }
            }
            out.resize ((size_t) length);
            return out;
        }

        double raisedCosine (double t, double t0, double t1)
        {
            // The end tests come first, so t0 == t1 gives a plain step and never reaches the
            // division. Halfway between t0 and t1 the result is 0.5.
            if (t <= t0)
                return 0.0;
            if (t >= t1)
                return 1.0;
            return 0.5 - 0.5 * std::cos (pi * (t - t0) / (t1 - t0));
        }
    }

    // source counts from 0 and error must be empty on entry. On failure channels may already be
    // resized or partly filled, so use them only after a true return.
    bool render (const juce::String& section, int source, const Recipe& r, std::vector<Signal>& channels,
                 juce::String& error)
    {
        if (! r.hasSection (section))
        {
            error = "no [" + section + "] in the recipe";
            return false;
        }

        const auto kind = r.text (section, "kind", "room");
        const auto lengthS = r.number (section, "length_s", 1.0, error);
        const auto levelDb = r.number (section, "level_db", -6.0, error);
        const auto seed = (std::uint64_t) r.number (section, "seed", 1.0, error);
        ToneShape colour;
        // The three lookups above share error, so one test covers them all before their values are
        // used.
        if (error.isNotEmpty() || ! colour.read (r, section, error))
            return false;
        if (! (lengthS > 0.01 && lengthS <= 4.0))
        {
            error = "[" + section + "] length_s must lie in 0.01 ... 4";
            return false;
        }
        const auto length = (int) std::lround (lengthS * sampleRate);
        channels.assign (2, Signal ((size_t) length, 0.0));

        if (kind == "plate")
        {
            Bands rt60 {};
            const auto onsetMs = r.number (section, "onset_ms", 1.0, error);
            // readBands fails on any error already set, so this also catches a malformed onset_ms.
            if (! readBands (r, section, "rt60", rt60, error))
                return false;
            for (int c = 0; c < 2; ++c)
            {
                // Seed 1 and source 0 give streams 16 and 17 for the two channels, source 1 gives
                // 18 and 19. Eight sources fit before the next seed's numbers begin.
                Random rng (seedFor (section, seed * 16 + (std::uint64_t) (source * 2 + c)));
                channels[(size_t) c] = diffuseTail (rt60, 1.0, length, rng);
                for (int i = 0; i < length; ++i)
                    channels[(size_t) c][(size_t) i] *= raisedCosine (i / sampleRate, 0.0, onsetMs * 0.001);
            }
        }
        else if (kind == "room")
        {
            Room room;
            std::vector<Point> dims, sources, receivers;
            if (! readPoints (r, section, "room", dims, error) || ! readPoints (r, section, "source", sources, error)
                || ! readPoints (r, section, "receivers", receivers, error) || ! readBands (r, section, "walls", room.walls, error))
                return false;
            room.size = dims[0];
            room.volume = room.size.x * room.size.y * room.size.z;
            // The walls stand in for floor and ceiling unless the recipe names these itself, so
            // this must come after walls is read and before the overrides.
            room.floor = room.walls;
            room.ceiling = room.walls;
            if ((r.has (section, "floor") && ! readBands (r, section, "floor", room.floor, error))
                || (r.has (section, "ceiling") && ! readBands (r, section, "ceiling", room.ceiling, error)))
                return false;
            if (receivers.size() != 2 || source < 0 || source >= (int) sources.size() || room.volume <= 0.0)
            {
                error = "[" + section + "] needs a room size, two receivers and source " + juce::String (source + 1);
                return false;
            }
            // The test is strict: a point on a surface is refused, which keeps every image source
            // away from the receivers. It also refuses rooms with two negative sides, whose volume
            // would be positive.
            const auto inside = [&room] (Point p)
            { return p.x > 0 && p.y > 0 && p.z > 0 && p.x < room.size.x && p.y < room.size.y && p.z < room.size.z; };
            if (! inside (sources[(size_t) source]) || ! inside (receivers[0]) || ! inside (receivers[1]))
            {
                error = "[" + section + "] source and receivers must lie inside the room";
                return false;
            }

            // The calculated times are the default; bands given as rt60 replace them, and
            // rt60_scale then applies to either.
            room.rt60 = eyring (room);
            if (r.has (section, "rt60") && ! readBands (r, section, "rt60", room.rt60, error))
                return false;
            const auto scale = r.number (section, "rt60_scale", 1.0, error);
            for (auto& t : room.rt60)
                t *= scale;

            const auto mixMs = r.number (section, "mix_ms", 60.0, error);
            const auto jitterMs = r.number (section, "jitter_ms", 0.3, error);
            if (error.isNotEmpty())
                return false;
            // With mix_ms = 60 the reflections keep full strength up to 60 ms and are gone at 90
            // ms. earlyLength covers just that span plus a margin of 64 samples.
            const double mix = mixMs * 0.001, fade = std::max (0.01, 0.5 * mix);
            const int earlyLength = std::min (length, (int) std::ceil ((mix + fade) * sampleRate) + 64);

            // The late field continues the image field's mean power:
            // 4 pi c / V per second at the start, for amplitudes of 1 / r.
            const double level = std::sqrt (4.0 * pi * speedOfSound / (room.volume * sampleRate));

            for (int c = 0; c < 2; ++c)
            {
                const auto stream = seed * 16 + (std::uint64_t) (source * 2 + c);
                // Jitter and noise have separate streams because the number of jitter draws
                // depends on the geometry; the noise sequence stays the same when the image count
                // changes.
                Random jitter (seedFor (section, stream * 2));
                Random noise (seedFor (section, stream * 2 + 1));
                const auto src = sources[(size_t) source], rcv = receivers[(size_t) c];
                const auto early = earlyReflections (room, src, rcv, earlyLength, jitterMs, jitter);
                const auto tail = diffuseTail (room.rt60, level, length, noise);

                // The first reflection starts the build-up of the diffuse field.
                int first = 0;
                while (first < earlyLength && std::abs (early[(size_t) first]) < 1.0e-6)
                    ++first;
                const double tFirst = first / sampleRate;
                auto& out = channels[(size_t) c];
                for (int i = 0; i < length; ++i)
                {
                    const double t = i / sampleRate;
                    // The reflections fade from mix to mix + fade, while the noise rises from the
                    // first reflection to the same end point.
                    const double e = i < earlyLength ? early[(size_t) i] * (1.0 - raisedCosine (t, mix, mix + fade)) : 0.0;
                    out[(size_t) i] = e + tail[(size_t) i] * raisedCosine (t, tFirst, mix + fade);
                }
            }
        }
        else
        {
            error = "[" + section + "] kind must be room or plate";
            return false;
        }

        if (! colour.isFlat())
        {
            // A malformed colour_reference_hz sets error here but stops nothing yet; the final
            // return reports it.
            const auto shape = colour.impulse (4096, r.number (section, "colour_reference_hz", 1000.0, error));
            for (auto& ch : channels)
            {
                ch = convolve (ch, shape);
                // Convolution lengthens the signal, so it is cut back to the length in the recipe.
                ch.resize ((size_t) length);
            }
        }

        // The end of the file: a short fade so nothing is cut off abruptly.
        double energy = 0.0;
        for (auto& ch : channels)
        {
            // The last tenth is faded before the energy is summed, so that the level below counts
            // what is really output.
            fadeOut (ch, (int) (0.1 * length));
            for (auto v : ch)
                energy += v * v;
        }
        // Mean energy of the two channels. One common gain follows from it, which keeps the level
        // difference between the receivers.
        energy *= 0.5;
        // Written as a negation so that a NaN energy is refused along with zero.
        if (! (energy > 0.0))
        {
            error = "[" + section + "] renders silence";
            return false;
        }
        const double gain = dbToGain (levelDb) / std::sqrt (energy);
        for (auto& ch : channels)
            for (auto& v : ch)
                v *= gain;
        return error.isEmpty();
    }
}

} // namespace corvantis
