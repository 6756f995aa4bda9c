#include "family/IoStage.h"

#include <algorithm>
#include <cmath>

namespace family
{
namespace
{
constexpr uint32_t ringMask = IoStage::ringLength - 1;
static_assert ((IoStage::ringLength & ringMask) == 0, "the dry rings wrap by masking");

constexpr float unityTolerance = 1.0e-6f;
constexpr double silentPower = 1.0e-7;
constexpr float matchLimitDb = 24.0f;

/** A host may hand over NaN or an infinity (a corrupt automation lane): such a value plays
    as an absent parameter would. The framework keeps finite values within their range. */
float readParameter (const std::atomic<float>* value, float absentValue) noexcept
{
    const float v = value != nullptr ? value->load (std::memory_order_relaxed) : absentValue;
    return std::isfinite (v) ? v : absentValue;
}

/** Lock-free max for a value another thread may take (exchange with 0) at any moment. */
void mergeMax (std::atomic<float>& target, float value) noexcept
{
    auto current = target.load (std::memory_order_relaxed);
    while (value > current && ! target.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

/** Where a sample counts as sitting flat at full scale. */
constexpr float fullScaleLevel = 0.9995f;

/** The over rule: above full scale, or the third sample in a row sitting flat at full scale. */
bool isOver (float magnitude, int& fullScaleRun) noexcept
{
    if (magnitude > 1.0f)
        return true;

    if (magnitude >= fullScaleLevel)
        return fullScaleRun++ >= 2;

    fullScaleRun = 0;
    return false;
}

/** What a meter takes of a sample: a bad one (a bypassed host signal may hold one) lights the
    over and counts as silence, so the meter's sums and its interpolator stay finite. */
float measurable (float x, bool& overSeen) noexcept
{
    if (! IoStage::isBadSample (x))
        return x;
    overSeen = true;
    return 0.0f;
}

/** A stereo block's sample peaks and sums of squares in one pass, where no sample comes near
    full scale (the usual case): the over rule then finds nothing and ends any run at full
    scale, and each sum adds its squares in the same order as sample by sample. The two sums side
    by side keep two chains of additions going at once. False, with nothing to use, where a
    sample does come near, or is not a number. */
bool gatherQuietPair (const float* left, const float* right, int numSamples, float peak[2], float sum[2]) noexcept
{
    bool below = true;
    float peakL = 0.0f, peakR = 0.0f, sumL = 0.0f, sumR = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = std::abs (left[i]), b = std::abs (right[i]);
        below = below & (a < fullScaleLevel) & (b < fullScaleLevel);
        peakL = std::max (peakL, a);
        peakR = std::max (peakR, b);
        sumL += left[i] * left[i];
        sumR += right[i] * right[i];
    }
    peak[0] = peakL;
    peak[1] = peakR;
    sum[0] = sumL;
    sum[1] = sumR;
    return below;
}
} // namespace

//==============================================================================
TruePeak::TruePeak()
{
    // A Blackman-windowed sinc cut at the original Nyquist frequency, 127 points, split into four
    // phases of 32 taps; each phase is scaled to unity gain at DC so that a constant reads as itself.
    constexpr int length = taps * phases;
    std::array<double, length> h {};

    for (int n = 0; n < length - 1; ++n)
    {
        const double x = (n - 63) * 0.25 * juce::MathConstants<double>::pi;
        const double sinc = n == 63 ? 1.0 : std::sin (x) / x;
        const double window = 0.42 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * n / 126.0)
            + 0.08 * std::cos (4.0 * juce::MathConstants<double>::pi * n / 126.0);
        h[(size_t) n] = sinc * window;
    }

    for (int p = 0; p < phases; ++p)
    {
        float sum = 0.0f;
        for (int k = 0; k < taps; ++k)
            sum += static_cast<float> (h[(size_t) (4 * k + p)]);

        for (int k = 0; k < taps; ++k)
            coefficients[(size_t) (4 * k + p)] = static_cast<float> (h[(size_t) (4 * k + p)]) / sum;
    }
}

float TruePeak::push (float x) noexcept
{
    writeIndex = (writeIndex + 1) % taps;
    history[(size_t) writeIndex] = x;

    float largest = 0.0f;
    for (int p = 0; p < phases; ++p)
    {
        float y = 0.0f;
        for (int k = 0; k < taps; ++k)
            y += coefficients[(size_t) (4 * k + p)] * history[(size_t) ((writeIndex - k + taps) % taps)];
        largest = std::max (largest, std::abs (y));
    }
    return largest;
}

//==============================================================================
double IoStage::Weigher::Biquad::process (double x, int channel) noexcept
{
    auto& s = state[(size_t) channel];
    const double y = b0 * x + s[0];
    s[0] = b1 * x - a1 * y + s[1];
    s[1] = b2 * x - a2 * y;
    return y;
}

void IoStage::Weigher::clearState() noexcept
{
    shelf.state = {};
    highPass.state = {};
}

double IoStage::Weigher::power (const juce::AudioBuffer<float>& buffer, double rate) noexcept
{
    if (rate != designedRate)
    {
        designedRate = rate;

        // Stage one: the +4 dB high shelf at 1681.97 Hz (Q 0.70717524).
        {
            const double w = 10568.157151291465 / rate;
            const double cosW = std::cos (w);
            const double alpha = std::sin (w) / 1.41435048;
            const double A = 1.258914095721333;
            const double k = 2.2440268231207336 * alpha; // 2 sqrt(A) alpha
            const double a0 = (A + 1) - (A - 1) * cosW + k;
            shelf.b0 = A * ((A + 1) + (A - 1) * cosW + k) / a0;
            shelf.b1 = -2 * A * ((A - 1) + (A + 1) * cosW) / a0;
            shelf.b2 = A * ((A + 1) + (A - 1) * cosW - k) / a0;
            shelf.a1 = 2 * ((A - 1) - (A + 1) * cosW) / a0;
            shelf.a2 = ((A + 1) - (A - 1) * cosW - k) / a0;
        }

        // Stage two: the high-pass at 38.135 Hz (Q 0.50032704).
        {
            const double w = 239.61222478638788 / rate;
            const double cosW = std::cos (w);
            const double alpha = std::sin (w) / 1.00065408;
            const double a0 = 1 + alpha;
            highPass.b0 = 0.5 * (1 + cosW) / a0;
            highPass.b1 = -(1 + cosW) / a0;
            highPass.b2 = highPass.b0;
            highPass.a1 = -2 * cosW / a0;
            highPass.a2 = (1 - alpha) / a0;
        }
    }

    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0)
        return 0.0;

    // Both channels in one pass: two independent filter chains keep the processor busy.
    double sum = 0.0;
    const float* first = buffer.getReadPointer (0);
    if (numChannels == 2)
    {
        const float* second = buffer.getReadPointer (1);
        double sumSecond = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            const double y0 = highPass.process (shelf.process (first[i], 0), 0);
            const double y1 = highPass.process (shelf.process (second[i], 1), 1);
            sum += y0 * y0;
            sumSecond += y1 * y1;
        }
        sum += sumSecond;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const double y = highPass.process (shelf.process (first[i], 0), 0);
            sum += y * y;
        }
    }
    return sum / (static_cast<double> (numSamples) * numChannels);
}

//==============================================================================
IoStage::IoStage()
{
    for (auto& ring : dryDelay)
        ring.assign ((size_t) ringLength, 0.0f);
}

void IoStage::bindParameters (const std::atomic<float>* inGain, const std::atomic<float>* outGain,
    const std::atomic<float>* gainMatch, const std::atomic<float>* bypass) noexcept
{
    inGainValue = inGain;
    outGainValue = outGain;
    gainMatchValue = gainMatch;
    bypassValue = bypass;
}

float IoStage::gainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

bool IoStage::bypassOn() const noexcept
{
    return readParameter (bypassValue, 0.0f) > 0.5f;
}

void IoStage::prepare (double newSampleRate, bool preferTruePeak) noexcept
{
    truePeakOn.store (preferTruePeak);
    sampleRate = newSampleRate;

    for (auto& ring : dryDelay)
        std::fill (ring.begin(), ring.end(), 0.0f);
    dryWritePos = 0;

    startAtControls = true; // the gains and the bypass are taken with the first block

    inWeigher.clearState();
    outWeigher.clearState();

    matchDb = 0.0f;
    inPower = outPower = 0.0;
    matchPrimed = false;

    shownMatchDb.store (0.0f);
}

void IoStage::takeControls() noexcept
{
    // Bypassed from the start: the first block is already dry, with no crossfade.
    bypassMix = bypassOn() ? 1.0f : 0.0f;
    lastInGain = gainFromDb (readParameter (inGainValue, 0.0f));
    lastOutGain = gainFromDb (readParameter (outGainValue, 0.0f));
}

float IoStage::dryAt (int channel, int sampleIndex, int latencySamples) const noexcept
{
    const uint32_t pos = (blockStartPos - (uint32_t) latencySamples + (uint32_t) sampleIndex) & ringMask;
    return dryDelay[(size_t) channel][pos];
}

void IoStage::applyGainRamp (juce::AudioBuffer<float>& view, float& lastGain, float targetGain) noexcept
{
    // At unity the block is left alone, so a stage at 0 dB is bit-exact.
    if (std::abs (lastGain - 1.0f) < unityTolerance && std::abs (targetGain - 1.0f) < unityTolerance)
    {
        lastGain = 1.0f;
        return;
    }

    const int numSamples = view.getNumSamples();
    const float step = (targetGain - lastGain) / static_cast<float> (numSamples);

    for (int ch = 0; ch < view.getNumChannels(); ++ch)
    {
        float* samples = view.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= lastGain + step * static_cast<float> (i);
    }
    lastGain = targetGain;
}

bool IoStage::silenceBadSamples (juce::AudioBuffer<float>& buffer) noexcept
{
    bool found = false;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* x = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const bool bad = isBadSample (x[i]);
            found = found || bad;
            x[i] = bad ? 0.0f : x[i];
        }
    }
    return found;
}

bool IoStage::processInput (juce::AudioBuffer<float>& view, int latencySamples) noexcept
{
    const int numSamples = view.getNumSamples();
    const int dryChannels = std::min (view.getNumChannels(), 2);
    latencySamples = std::clamp (latencySamples, 0, 32768);
    jassert (numSamples <= ringLength);

    // Some hosts hand over their values with the first block rather than before preparing (every
    // LV2 host does): the first block starts at them instead of gliding from what preparing saw.
    if (std::exchange (startAtControls, false))
        takeControls();

    blockStartPos = dryWritePos;
    for (int ch = 0; ch < dryChannels; ++ch)
    {
        const float* input = view.getReadPointer (ch);
        auto& ring = dryDelay[(size_t) ch];
        for (int i = 0; i < numSamples; ++i)
            ring[(blockStartPos + (uint32_t) i) & ringMask] = input[i];
    }
    dryWritePos = (blockStartPos + (uint32_t) numSamples) & ringMask;

    if (bypassOn() && bypassMix >= 1.0f)
    {
        for (int ch = 0; ch < dryChannels; ++ch)
        {
            float* output = view.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                output[i] = dryAt (ch, i, latencySamples);
        }
        feedMeter (inTap, view);
        feedMeter (outTap, view);
        shownMatchDb.store (0.0f);
        return false;
    }

    if (silenceBadSamples (view))
        inTap.over.store (true, std::memory_order_relaxed);
    const float gIn = gainFromDb (readParameter (inGainValue, 0.0f));

    // The processed signal is measured after the input gain: move its estimate with the gain at
    // once rather than through the one-second smoothing.
    if (matchPrimed && lastInGain > unityTolerance && std::abs (gIn - lastInGain) > unityTolerance)
    {
        const double ratio = static_cast<double> (gIn) / lastInGain;
        outPower *= ratio * ratio;
    }

    // A product without a match parameter can never turn the match on: it skips the weighing.
    blockInPower = gainMatchValue != nullptr ? inWeigher.power (view, sampleRate) : 0.0;
    applyGainRamp (view, lastInGain, gIn);
    feedMeter (inTap, view);
    return true;
}

void IoStage::trackMatch (double pIn, double pOut, int numSamples) noexcept
{
    if (! matchPrimed)
    {
        inPower = pIn;
        outPower = std::max (pOut, 1.0e-12);
        matchPrimed = true;
    }
    else
    {
        const double a = 1.0 - std::exp (-numSamples / sampleRate); // time constant 1 s
        inPower += a * (pIn - inPower);
        outPower += a * (pOut - outPower);
    }

    const auto target = std::clamp (
        static_cast<float> (10.0 * std::log10 (inPower / std::max (outPower, 1.0e-12))), -matchLimitDb, matchLimitDb);
    const auto b = static_cast<float> (1.0 - std::exp (-4.0 * numSamples / sampleRate)); // 0.25 s
    matchDb += b * (target - matchDb);
}

void IoStage::processOutput (juce::AudioBuffer<float>& view, int latencySamples) noexcept
{
    const int numSamples = view.getNumSamples();
    const int dryChannels = std::min (view.getNumChannels(), 2);
    latencySamples = std::clamp (latencySamples, 0, 32768);

    const bool matchOn = readParameter (gainMatchValue, 0.0f) > 0.5f;

    if (gainMatchValue != nullptr)
    {
        const double pOut = outWeigher.power (view, sampleRate);

        // In silence the correction holds rather than drifting toward the clamp.
        if (blockInPower >= silentPower)
            trackMatch (blockInPower, pOut, numSamples);
    }

    const float gMatch = matchOn ? gainFromDb (matchDb) : 1.0f;
    const float gOut = gainFromDb (readParameter (outGainValue, 0.0f));
    applyGainRamp (view, lastOutGain, gMatch * gOut);

    const bool bypass = bypassOn();
    if (bypass || bypassMix > 0.0f)
    {
        const float target = bypass ? 1.0f : 0.0f;
        const float step = 1.0f / (static_cast<float> (sampleRate) * 0.008f); // 8 ms for a full swing

        for (int i = 0; i < numSamples; ++i)
        {
            bypassMix += std::clamp (target - bypassMix, -step, step);
            for (int ch = 0; ch < dryChannels; ++ch)
            {
                // Mixed in, a bad sample of the host's would spoil the product's output too.
                const float dry = dryAt (ch, i, latencySamples);
                float& out = view.getWritePointer (ch)[i];
                out = out * (1.0f - bypassMix) + (isBadSample (dry) ? 0.0f : dry) * bypassMix;
            }
        }
    }

    feedMeter (outTap, view);
    shownMatchDb.store (matchOn ? matchDb : 0.0f);
}

void IoStage::feedMeter (MeterTap& tap, const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const int measured = std::min (numChannels, 2);
    tap.channels.store (measured, std::memory_order_relaxed);

    const bool truePeak = truePeakOn.load (std::memory_order_relaxed);
    float quietPeak[2], quietSum[2];
    const bool quiet = ! truePeak && measured == 2 && numSamples > 0
        && gatherQuietPair (buffer.getReadPointer (0), buffer.getReadPointer (1), numSamples, quietPeak, quietSum);

    bool overSeen = false;
    for (int ch = 0; ch < measured; ++ch)
    {
        const float* samples = buffer.getReadPointer (ch);
        int& run = tap.fullScaleRun[(size_t) ch];
        float blockPeak = 0.0f;
        float blockSum = 0.0f;

        if (quiet)
        {
            blockPeak = quietPeak[ch];
            blockSum = quietSum[ch];
            run = 0;
        }
        else if (truePeak)
        {
            auto& interpolator = tap.truePeak[(size_t) ch];
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = measurable (samples[i], overSeen);
                const float a = std::abs (x);
                blockPeak = std::max ({ blockPeak, interpolator.push (x), a });
                overSeen = isOver (a, run) || overSeen;
                blockSum += x * x;
            }
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float x = measurable (samples[i], overSeen);
                const float a = std::abs (x);
                overSeen = isOver (a, run) || overSeen;
                blockPeak = std::max (blockPeak, a);
                blockSum += x * x;
            }
        }

        if (numSamples > 0)
        {
            mergeMax (tap.peak[(size_t) ch], blockPeak);
            tap.sumSquares[(size_t) ch].fetch_add (blockSum, std::memory_order_relaxed);
        }
    }

    tap.samples.fetch_add (numSamples, std::memory_order_relaxed);
    if (overSeen)
        tap.over.store (true, std::memory_order_relaxed);
}
} // namespace family
