#include "dsp/QuadratureEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvantis;

// A steady sine anywhere from 30 Hz to near the Nyquist frequency reads its
// peak, steadily, at any sample rate: the compressor's threshold means the
// same for a low E as for a harmonic.
TEST (QuadratureEnvelope, ASineReadsItsPeakAtEveryFrequencyAndRate)
{
    for (double rate : { 44100.0, 96000.0 })
        for (double frequency : { 30.0, 110.0, 1000.0, 10000.0, 0.43 * rate })
        {
            QuadratureEnvelope envelope;
            envelope.prepare (rate);
            double low = 1e9, high = 0.0;
            for (int i = 0; i < (int) rate; ++i)
            {
                const double x = 0.3 * std::sin (2.0 * 3.14159265358979323846 * frequency * i / rate + 0.4);
                const double e0 = envelope.process (x, 0);
                const double e1 = envelope.process (-0.5 * x, 1);   // the channels are independent
                if (i > (int) (0.5 * rate))
                {
                    low = std::min (low, e0);
                    high = std::max (high, e0);
                    EXPECT_NEAR (e1, 0.5 * e0, 0.003 * e0);
                }
            }
            EXPECT_NEAR (20.0 * std::log10 (low / 0.3), 0.0, 0.05) << frequency << " Hz at " << rate;
            EXPECT_NEAR (20.0 * std::log10 (high / 0.3), 0.0, 0.05) << frequency << " Hz at " << rate;
        }
}
