#include "room/files/RoomPlayer.h"

#include "room/dsp/EqualPowerMix.h"
#include "room/tables/Parameters.h"
#include "room/tables/Voicing.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace room
{
namespace
{
constexpr double driftHz = 0.5;
constexpr double driftSeconds = 0.003; // the swing of the drift at full "mod": 0 to 6 ms

/** The low shelf, then the high one, over a run of one or two channels in place, each sample as
    Biquad::process() takes it. Two channels go side by side in vectors of two doubles, each lane
    doing its channel's arithmetic, with the states held in locals over the run: kept in the
    filters between samples, each sample would wait on the stores of the one before. */
void shelve (Biquad& low, Biquad& high, float* const* channels, int numChannels, int numSamples) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    if (numChannels == 2)
    {
        using Samples = float __attribute__ ((vector_size (8)));
        using Memory = double __attribute__ ((vector_size (16)));
        Memory lowS1 { low.z1[0], low.z1[1] }, lowS2 { low.z2[0], low.z2[1] };
        Memory highS1 { high.z1[0], high.z1[1] }, highS2 { high.z2[0], high.z2[1] };
        float* left = channels[0];
        float* right = channels[1];
        for (int i = 0; i < numSamples; ++i)
        {
            const Memory x = __builtin_convertvector((Samples { left[i], right[i] }), Memory);
            const Samples shelved = __builtin_convertvector(low.step (x, lowS1, lowS2), Samples);
            const Samples y = __builtin_convertvector(
                high.step (__builtin_convertvector(shelved, Memory), highS1, highS2), Samples);
            left[i] = y[0];
            right[i] = y[1];
        }
        low.z1 = { lowS1[0], lowS1[1] };
        low.z2 = { lowS2[0], lowS2[1] };
        high.z1 = { highS1[0], highS1[1] };
        high.z2 = { highS2[0], highS2[1] };
        return;
    }
#endif
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] = high.process (low.process (channels[ch][i], ch), ch);
}
} // namespace

void RoomPlayer::prepare (double sampleRate, int maximumBlockSize)
{
    processRate = sampleRate;
    chunkSize = std::max (64, maximumBlockSize);
    convolver.prepare (sampleRate, chunkSize, 2);

    for (auto& line : driftLines)
    {
        // The longest pre-delay (a note value's), the drift's whole swing, 2 ms to spare and the
        // interpolation's taps.
        const double longestSeconds = longestSyncedPredelaySeconds + 2.0 * driftSeconds + 0.002;
        line.assign ((size_t) std::ceil (longestSeconds * sampleRate) + 8, 0.0f);
    }

    roomPreEq.prepare (sampleRate);
    roomPostEq.prepare (sampleRate);
    lowShelf.clear();
    highShelf.clear();
    shelfBassDb = shelfHighsDb = 1000.0f; // the first block designs the shelves
    driftPeriod = std::max<int64_t> (1, std::llround (sampleRate / driftHz));
    driftSines = DriftSines::forPeriod (driftPeriod);
    driftClock = 0;
    driftWrite = 0;
    clockJump.prepare (sampleRate);
    quiet.reset();
    wetScratch.setSize (2, chunkSize);

    drift.reset (sampleRate, glideSeconds::mod);
    roomMix.reset (sampleRate, glideSeconds::mix);
    wetGate.reset (sampleRate, 0.02);
    roomPredelay.reset (sampleRate, glideSeconds::predelay);
    wetGate.setCurrentAndTargetValue (0.0f);
    roomPredelay.setCurrentAndTargetValue (0.0f);
}

void RoomPlayer::enter (const Controls& c) noexcept
{
    silence();
    roomMix.setCurrentAndTargetValue (c.mixProportion());
    drift.setCurrentAndTargetValue (c.modAmount());
    roomPredelay.setCurrentAndTargetValue (c.predelayMs() * 0.001f * (float) processRate);
    wetGate.setCurrentAndTargetValue (0.0f);
    clockJump.cancel();
}

void RoomPlayer::silence() noexcept
{
    convolver.reset();
    for (auto& line : driftLines)
        std::fill (line.begin(), line.end(), 0.0f);
    roomPreEq.reset();
    roomPostEq.reset();
    lowShelf.clear();
    highShelf.clear();
    quiet.reset();
    wetQuiet.forget();
    restedSamples = 0;
}

void RoomPlayer::followTimeline (int64_t timelineSample) noexcept
{
    // The drift's phase is counted in whole samples, so a timeline position sets it exactly; the
    // longest any input takes to sound is the drifting pre-delay (the room rings at once).
    if (clockJump.follow (timelineSample, quiet.quietFor ((int64_t) driftLines[0].size())))
        driftClock = positionInCycle (timelineSample, driftPeriod);
}

void RoomPlayer::startRender() noexcept
{
    if (isQuiet())
    {
        convolver.reset();
        restedSamples = 0;
    }
}

bool RoomPlayer::isQuiet() const noexcept
{
    // The longest a room rings, behind the longest drifting pre-delay.
    return quiet.quietFor (
        (int64_t) std::ceil (Convolver::maxResponseSeconds * processRate) + (int64_t) driftLines[0].size());
}

int64_t RoomPlayer::reach() const noexcept
{
    return (int64_t) driftLines[0].size() + convolver.reach();
}

bool RoomPlayer::settled() const noexcept
{
    return ! roomMix.isSmoothing() && ! wetGate.isSmoothing() && ! roomPredelay.isSmoothing() && ! drift.isSmoothing()
        && clockJump.isIdle() && convolver.isSettled();
}

bool RoomPlayer::mayRest (int64_t inputQuietSamples) const noexcept
{
    // Once the input has passed the room, what is left is the shelves' ringing and the partitions'
    // work ahead, which the largest two partitions' time below the floor shows has died away.
    return settled() && inputQuietSamples >= reach() && wetQuiet.quietSamples() >= Convolver::workAheadSamples;
}

bool RoomPlayer::rest (float* left, float* right, int numSamples, const Controls& c, bool roomLoaded) noexcept
{
    setTargets (c);
    if (! settled())
        return false;

    // Without a room the dry signal passes untouched, as process() passes it.
    if (roomLoaded)
        playDryShare (left, right, numSamples, equalPowerGains (roomMix.getTargetValue()).dry);
    quiet.add (0.0f, numSamples);
    wetQuiet.count (-1, numSamples);
    restedSamples += numSamples;
    return true;
}

void RoomPlayer::setTargets (const Controls& c) noexcept
{
    roomMix.setTargetValue (c.mixProportion());
    drift.setTargetValue (c.modAmount());
    roomPredelay.setTargetValue (c.predelayMs() * 0.001f * (float) processRate);
}

void RoomPlayer::designShelves (const Controls& c) noexcept
{
    // Redesigned only when a gain moved; the filter's memory carries over.
    const auto follow = [this] (Biquad& shelf, float& designedDb, float gainDb, auto design, double cornerHz)
    {
        if (gainDb == designedDb && ! std::isnan (designedDb))
            return;
        designedDb = gainDb;
        const auto z1 = shelf.z1, z2 = shelf.z2;
        shelf = design (cornerHz, gainDb, processRate);
        shelf.z1 = z1;
        shelf.z2 = z2;
    };
    follow (lowShelf, shelfBassDb, voicing::roomBassShelfDb (c.bass), makeLowShelf, voicing::roomBassShelfHz);
    follow (highShelf, shelfHighsDb, voicing::roomHighsShelfDb (c.highs), makeHighShelf, voicing::roomHighsShelfHz);
}

void RoomPlayer::process (
    float* left, float* right, int numSamples, const Controls& c, bool roomLoaded, const WetShape& shape) noexcept
{
    setTargets (c);

    // No room: the dry signal passes at full level, and the controls keep gliding on.
    if (! roomLoaded || wetScratch.getNumSamples() < chunkSize)
    {
        for (auto* smoother : { &roomMix, &wetGate, &roomPredelay, &drift })
            smoother->skip (numSamples);
        driftClock = (driftClock + numSamples) % driftPeriod;
        wetQuiet.count (-1, numSamples);
        return;
    }

    // Woken, the convolution takes up the silence it slept through, so that its partitions fall
    // in the input where they would have.
    if (const auto slept = std::exchange (restedSamples, 0); slept > 0)
        convolver.skipSilence (slept);

    // A room is loaded, but the convolver plays it only once it has been prepared in the
    // background: until then the path runs on, gated to silence.
    convolver.takeNewResponse();
    wetGate.setTargetValue (convolver.playsLoadedResponse() ? 1.0f : 0.0f);
    designShelves (c);

    const int channels = right != nullptr ? 2 : 1;
    float* const io[2] { left, right };
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int length = std::min (chunkSize, numSamples - start);
        for (int ch = 0; ch < channels; ++ch)
            wetScratch.copyFrom (ch, 0, io[ch] + start, length);

        driftChunk (channels, length, c);
        juce::dsp::AudioBlock<float> block (wetScratch.getArrayOfWritePointers(), (size_t) channels, (size_t) length);
        convolver.process (block);
        mixChunk (io, start, channels, length, c, shape.from (start));
    }
}

void RoomPlayer::driftChunk (int channels, int length, const Controls& c) noexcept
{
    // The send EQ before the room (in the "Pre" position), then the drifting pre-delay lines.
    const auto stages = c.eqStages();
    const bool post = c.eqPost();
    const auto depthScale = (float) (driftSeconds * processRate);
    const int lineLength = (int) driftLines[0].size();
    for (int i = 0; i < length; ++i)
    {
        const float predelaySamples = roomPredelay.getNextValue();
        bool setClock = false;
        int64_t clockAt = 0;
        const float depth = drift.getNextValue() * depthScale * clockJump.next (setClock, clockAt);
        if (setClock)
            driftClock = positionInCycle (clockAt, driftPeriod);
        if (++driftClock >= driftPeriod)
            driftClock = 0;

        for (int ch = 0; ch < channels; ++ch)
        {
            float v = wetScratch.getSample (ch, i);
            if (! post) // stages switch at once here, and one that is off does not run
                v = roomPreEq.processSwitched (v, ch, stages);

            auto& line = driftLines[(size_t) ch];
            line[(size_t) driftWrite] = v;
            const float d = (driftSines->at (ch, driftClock) + 1.0f) * depth + predelaySamples;
            const auto whole = (int) d;
            const auto at = [&] (int back)
            {
                const int index = driftWrite - back; // the line is longer than any delay
                return line[(size_t) (index < 0 ? index + lineLength : index)];
            };
            const float a = at (whole), b = at (whole + 1);
            wetScratch.setSample (ch, i, a + (d - (float) whole) * (b - a));
        }
        if (++driftWrite >= lineLength)
            driftWrite = 0;
    }
}

void RoomPlayer::mixChunk (
    float* const io[2], int start, int channels, int length, const Controls& c, const WetShape& shape) noexcept
{
    // The tone shelves and the send EQ after the room (in the "Post" position), the shape, then the mix.
    const auto stages = c.eqStages();
    const bool post = c.eqPost();
    shelve (lowShelf, highShelf, wetScratch.getArrayOfWritePointers(), channels, length);
    float peak = 0.0f;
    int lastLoud = -1; // the last sample of the wet signal above the sleep's floor
    for (int i = 0; i < length; ++i)
    {
        const auto& gains = roomGains.at (roomMix.getNextValue());
        const float wetGain = wetGate.getNextValue() * gains.wet;
        const float dryGain = gains.dry;
        float w[2] {};
        for (int ch = 0; ch < channels; ++ch)
        {
            w[ch] = wetScratch.getSample (ch, i);
            if (post)
                w[ch] = roomPostEq.processSwitched (w[ch], ch, stages);
            if (std::abs (w[ch]) > wetQuiet.threshold())
                lastLoud = i;
        }
        shape.apply (i, w[0], w[1], channels == 2);
        for (int ch = 0; ch < channels; ++ch)
        {
            float& out = io[ch][start + i];
            peak = std::max ({ peak, std::abs (w[ch]), std::abs (out) });
            out = w[ch] * wetGain + out * dryGain;
        }
    }
    quiet.add (peak, length);
    wetQuiet.count (lastLoud, length);
}
} // namespace room
