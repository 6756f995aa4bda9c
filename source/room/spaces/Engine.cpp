#include "room/spaces/Engine.h"

#include "room/dsp/OnePole.h"
#include "room/tables/Voicing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace room
{
namespace
{
/** The decay gains are refreshed every this many samples; between times they glide no faster
    than a 0.3 s ramp moves them. */
constexpr int controlInterval = 32;

constexpr float wetLowCutHz = 60.0f;

/** The modulation's deepest swing, at "mod" 100 and a modDepth of 1. */
constexpr float modDepthSeconds = 0.0012f;

/** Room behind the longest pre-delay (a note value's, synced to a slow tempo), and behind the tail
    delay's 22 ms at the largest size. */
constexpr double predelaySeconds = longestSyncedPredelaySeconds, tailDelaySeconds = 0.06;
constexpr int ringMargin = 8;
} // namespace

void Engine::prepare (double newSampleRate)
{
    const double sr = newSampleRate;
    sampleRate = sr;
    spaceFade.prepare (sr);
    freeze.prepare (sr);

    network.prepare (sr);
    early.prepare (sr);
    diffusion.prepare (sr);
    modulation.prepare (sr);
    clockJump.prepare (sr);
    static_assert (maxChunk <= StereoDelay::maxChunkSamples);
    predelay.prepare ((int) std::ceil (predelaySeconds * sr) + ringMargin, maxChunk);
    tailDelay.prepare ((int) std::ceil (tailDelaySeconds * sr) + ringMargin, maxChunk);
    preEq.prepare (sr);
    postEq.prepare (sr);
    eqFades.prepare (sr);
    lowCutCoef = onePoleCoefficient (wetLowCutHz, sr);

    smoothed.size.reset (sr, glideSeconds::size);
    smoothed.decay.reset (sr, glideSeconds::decay);
    smoothed.bass.reset (sr, glideSeconds::bass);
    smoothed.highs.reset (sr, glideSeconds::highs);
    smoothed.early.reset (sr, glideSeconds::early);
    smoothed.mod.reset (sr, glideSeconds::mod);
    smoothed.mix.reset (sr, glideSeconds::mix);
    smoothed.predelay.reset (sr, glideSeconds::predelay);
    setTargets (Controls {});
    jumpToTargets();

    requestedSpace = activeSpace = 0;
    playing = &spec (activeSpace);
    sampleCounter = 0;
    mix.reset();
    reset();
    startAtControls = true;
}

void Engine::setTargets (const Controls& c) noexcept
{
    eqPost = c.eqPost();
    eqFades.setChoice (c.eqStages());
    requestedSpace = recordOf ((int) std::lround (c.space));
    if (c.frozen() != frozen)
    {
        frozen = c.frozen();
        network.hold (frozen);
    }

    smoothed.size.setTargetValue (sizeFactor (c.size));
    smoothed.decay.setTargetValue (parameter (ids::decay).clamp (c.decay));
    smoothed.predelay.setTargetValue (c.predelayMs());
    smoothed.early.setTargetValue (parameter (ids::early).clamp (c.early) * voicing::earlyGainPerPercent);
    smoothed.bass.setTargetValue (parameter (ids::bass).clamp (c.bass));
    smoothed.highs.setTargetValue (parameter (ids::highs).clamp (c.highs));
    smoothed.mod.setTargetValue (c.modAmount());
    smoothed.mix.setTargetValue (c.mixProportion());
}

void Engine::jumpToTargets() noexcept
{
    // Memories are empty after a preparation, so a fade from "Room" or a glide from fixed values
    // would only cost the first second of a render its sound.
    for (auto* v : { &smoothed.size, &smoothed.decay, &smoothed.bass, &smoothed.highs, &smoothed.early, &smoothed.mod,
             &smoothed.mix, &smoothed.predelay })
        v->setCurrentAndTargetValue (v->getTargetValue());
    eqFades.jumpToChoice();
    activeSpace = requestedSpace;
    playing = &spec (activeSpace);
    spaceFade.restart();
    freeze.jump (frozen);
    network.setWholeness (freeze.amount);
}

void Engine::reset() noexcept
{
    silence();
    modulation.reset();
    spaceFade.restart();
    clockJump.cancel();
}

void Engine::silence() noexcept
{
    network.clear();
    early.reset();
    tailDelay.reset();
    predelay.reset();
    diffusion.clear();
    preEq.reset();
    postEq.reset();
    std::fill (std::begin (lowCutState), std::end (lowCutState), 0.0f);
    quiet.reset();
    wetQuiet.forget();
}

void Engine::followTimeline (int64_t timelineSample) noexcept
{
    if (clockJump.follow (timelineSample, isQuiet()))
        modulation.setClock (timelineSample);
}

bool Engine::isQuiet() const noexcept
{
    // The longest an input takes to sound: through the longest pre-delay, the tail's extra delay
    // and the latest reflection.
    return quiet.quietFor (predelay.length() + tailDelay.length() + early.reach());
}

int64_t Engine::reach() const noexcept
{
    return (int64_t) predelay.length() + early.reach() + tailDelay.length()
        + Diffusers::maxStages * diffusion.memoryLength() + network.turnLength();
}

bool Engine::settled() const noexcept
{
    return ! startAtControls && ! smoothed.anyGliding() && requestedSpace == activeSpace && spaceFade.steady()
        && ! eqFades.isFading() && ! frozen && freeze.amount == 0.0f && clockJump.isIdle();
}

bool Engine::mayRest (int64_t inputQuietSamples) const noexcept
{
    // Once the input has passed everything, what is left circulates in the lines: a turn through
    // them below the floor shows that it has died away.
    return settled() && inputQuietSamples >= reach() && wetQuiet.quietSamples() >= network.turnLength();
}

bool Engine::rest (float* left, float* right, int numSamples, const Controls& c) noexcept
{
    setTargets (c);
    if (! settled())
        return false;

    playDryShare (left, right, numSamples, mix.at (smoothed.mix.getTargetValue()).dry);
    sampleCounter = (int) ((sampleCounter + numSamples) % controlInterval);
    quiet.add (0.0f, numSamples);
    wetQuiet.count (-1, numSamples);
    return true;
}

void Engine::switchSpace() noexcept
{
    // The new space starts from empty memories; the pre-delay, the early band filters and the wet
    // low cut carry on, since they do not belong to a space.
    playing = &spec (activeSpace);
    network.clear();
    early.clear();
    tailDelay.clear();
    diffusion.clear();
    sampleCounter = 0;
}

int Engine::chunkLength (int wanted) const noexcept
{
    // A space switch may only fall on a chunk's first sample: the early pass plays one space per chunk.
    if (requestedSpace == activeSpace)
        return wanted;
    const int cut = spaceFade.samplesToCut();
    return cut <= 0 ? wanted : std::min (cut, wanted);
}

void Engine::processChunk (float* left, float* right, int length, const WetShape& shape) noexcept
{
    // Pass after pass over the chunk: the network's loop is then short and holds nothing but its
    // own chain, so the processor works on several of its samples at once.
    sendPass (left, right, length);
    inputPass (length);
    diffusion.process (chunk.tailIn[0], chunk.tailIn[1], length, playing->diffusers, playing->diffusion);
    modulationPass (length);
    networkPass (length);

    float* const earlyOut[2] { chunk.early[0], chunk.early[1] };
    early.sumChunk (activeSpace, chunk.sizeFactor, length, earlyOut);

    mixPass (left, right, length, shape);
}

void Engine::sendPass (const float* left, const float* right, int length) noexcept
{
    for (int n = 0; n < length; ++n)
    {
        const float dryL = left[n];
        const float dryR = right != nullptr ? right[n] : dryL;
        chunk.dry[0][n] = chunk.send[0][n] = dryL;
        chunk.dry[1][n] = chunk.send[1][n] = dryR;
    }
    if (! eqPost)
    {
        eqFades.fill (chunk.eqWeights, length);
        preEq.processWeighted (chunk.send[0], chunk.send[1], chunk.eqWeights, length);
    }
}

void Engine::inputPass (int length) noexcept
{
    // A control that does not glide gives its target sample after sample: while none glides the
    // pass reads the targets, which no other sample of the chunk can change.
    if (smoothed.anyGliding())
        inputPassWith<true> (length);
    else
        inputPassWith<false> (length);
}

template<bool gliding> void Engine::inputPassWith (int length) noexcept
{
    // The controls' values of a sample; while none glides, the targets, read once: the chunk's
    // arrays written in the loop would otherwise make the compiler read them again every sample.
    struct Values
    {
        float size, decay, bass, highs, early, mod, mix, predelay;
    };
    const auto take = [this]
    {
        const auto next = [] (juce::SmoothedValue<float>& value)
        {
            if constexpr (gliding)
                return value.getNextValue();
            else
                return value.getTargetValue();
        };
        return Values { next (smoothed.size), next (smoothed.decay), next (smoothed.bass), next (smoothed.highs),
            next (smoothed.early), next (smoothed.mod), next (smoothed.mix), next (smoothed.predelay) };
    };
    const Values held = take();
    const float sr = (float) sampleRate;
    early.beginChunk();
    chunk.numDecayUpdates = 0;
    chunk.clockSetAt = -1;

    for (int n = 0; n < length; ++n)
    {
        if (spaceFade.advance (requestedSpace != activeSpace))
        {
            jassert (n == 0); // chunkLength() ends a chunk where a switch falls, before the delays run
            activeSpace = requestedSpace;
            switchSpace();
        }
        chunk.fade[n] = spaceFade.gain();
        const Spec& sp = *playing;
        const float playingShare = 1.0f - (chunk.frozen[n] = freeze.advance (frozen));

        const Values v = gliding && n > 0 ? take() : held;
        const float s = v.size, decaySeconds = v.decay, bass = v.bass, highs = v.highs, predelayMs = v.predelay;
        chunk.earlyGain[n] = v.early * sp.earlyLevel * playingShare;
        bool setClock = false;
        int64_t clockAt = 0;
        const float mod = v.mod * clockJump.next (setClock, clockAt);
        if (setClock)
        {
            jassert (chunk.clockSetAt < 0); // one jump per transport start, and those come between blocks
            chunk.clockSetAt = n;
            chunk.clockSetTo = clockAt;
        }
        chunk.mix[n] = v.mix;
        chunk.sizeFactor[n] = s;
        chunk.depthSamples[n] = mod * sp.modDepth * modDepthSeconds * sr * playingShare;

        if (sampleCounter == 0)
            chunk.decayUpdates[chunk.numDecayUpdates++] = { n, decaySeconds, bass, highs };
        sampleCounter = (sampleCounter + 1) % controlInterval;

        chunk.predelaySamples[n] = std::clamp (predelayMs * 0.001f * sr, 0.0f, predelay.maxDelay());
        chunk.tailDelaySamples[n] = std::clamp (sp.tailDelayMs * 0.001f * s * sr, 0.0f, tailDelay.maxDelay());
    }
    delayPass<gliding> (length);
}

template<bool gliding> void Engine::delayPass (int length) noexcept
{
    float* const delayed[2] { chunk.delayed[0], chunk.delayed[1] };
    float* const tailIn[2] { chunk.tailIn[0], chunk.tailIn[1] };
    if constexpr (! gliding)
    {
        // Nothing glides: each delay holds still over the chunk.
        const float* const send[2] { chunk.send[0], chunk.send[1] };
        predelay.playChunk (send, chunk.predelaySamples[0], delayed, length);
        for (int n = 0; n < length; ++n)
        {
            const float p[2] { delayed[0][n], delayed[1][n] };
            early.write (p);
        }
        const float* const tailFrom[2] { delayed[0], delayed[1] };
        tailDelay.playChunk (tailFrom, chunk.tailDelaySamples[0], tailIn, length);
        return;
    }
    for (int n = 0; n < length; ++n)
    {
        predelay.write (chunk.send[0][n], chunk.send[1][n]);
        const float p[2] { predelay.read (0, chunk.predelaySamples[n]), predelay.read (1, chunk.predelaySamples[n]) };
        predelay.advance();

        early.write (p);

        // The tail's input, up to its diffusers.
        tailDelay.write (p[0], p[1]);
        tailIn[0][n] = tailDelay.read (0, chunk.tailDelaySamples[n]);
        tailIn[1][n] = tailDelay.read (1, chunk.tailDelaySamples[n]);
        tailDelay.advance();
    }
}

void Engine::modulationPass (int length) noexcept
{
    // A pass of its own: the network reads each sample's swings long after they were written,
    // never straight after the turn that wrote them.
    for (int n = 0; n < length; ++n)
    {
        if (n == chunk.clockSetAt)
            modulation.setClock (chunk.clockSetTo);
        std::memcpy (chunk.swings[n], modulation.swings(), sizeof (chunk.swings[n]));
        modulation.advance();
    }
}

void Engine::networkPass (int length) noexcept
{
    int nextUpdate = 0;
    for (int n = 0; n < length; ++n)
    {
        if (nextUpdate < chunk.numDecayUpdates && chunk.decayUpdates[nextUpdate].at == n)
        {
            const auto& u = chunk.decayUpdates[nextUpdate++];
            network.setDecay (activeSpace, chunk.sizeFactor[n], u.decaySeconds, u.bass, u.highs);
        }

        // Frozen, the lines read whole samples and hear nothing more of the input.
        const float frozenShare = chunk.frozen[n];
        network.setWholeness (frozenShare);
        const float in[2] { chunk.tailIn[0][n] * (1.0f - frozenShare), chunk.tailIn[1][n] * (1.0f - frozenShare) };
        network.process (in, activeSpace, chunk.sizeFactor[n], chunk.depthSamples[n], chunk.swings[n], chunk.tail[0][n],
            chunk.tail[1][n]);
    }
}

void Engine::mixPass (float* left, float* right, int length, const WetShape& shape) noexcept
{
    float (&wet)[2][maxChunk] = chunk.tail; // the tail is not needed once it is in the wet signal
    for (int n = 0; n < length; ++n)
        for (int c = 0; c < 2; ++c)
        {
            float w = chunk.tail[c][n] + chunk.earlyGain[n] * chunk.early[c][n];
            lowCutState[c] += (w - lowCutState[c]) * lowCutCoef; // keeps the wet signal free of rumble
            w -= lowCutState[c];
            wet[c][n] = w * chunk.fade[n];
        }

    if (eqPost)
    {
        eqFades.fill (chunk.eqWeights, length);
        postEq.processWeighted (wet[0], wet[1], chunk.eqWeights, length);
    }
    wetQuiet.hear (wet[0], wet[1], length);
    if (! shape.leavesAsItIs())
        for (int n = 0; n < length; ++n)
            shape.apply (n, wet[0][n], wet[1][n], right != nullptr);

    float peak = 0.0f;
    for (int n = 0; n < length; ++n)
    {
        peak = std::max ({ peak, std::abs (chunk.dry[0][n]), std::abs (chunk.dry[1][n]), std::abs (wet[0][n]),
            std::abs (wet[1][n]) });

        const auto& gains = mix.at (chunk.mix[n]);
        left[n] = wet[0][n] * gains.wet + chunk.dry[0][n] * gains.dry;
        if (right != nullptr)
            right[n] = wet[1][n] * gains.wet + chunk.dry[1][n] * gains.dry;
    }
    quiet.add (peak, length);
}

void Engine::process (float* left, float* right, int numSamples, const Controls& c, const WetShape& shape) noexcept
{
    setTargets (c);
    if (std::exchange (startAtControls, false))
        jumpToTargets();

    for (int done = 0; done < numSamples;)
    {
        const int length = chunkLength (std::min (maxChunk, numSamples - done));
        processChunk (left + done, right != nullptr ? right + done : nullptr, length, shape.from (done));
        done += length;
    }
}
} // namespace room
