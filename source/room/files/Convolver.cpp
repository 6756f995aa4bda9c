#include "room/files/Convolver.h"

#include "room/files/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace room
{
namespace
{
constexpr int groupPartitions = 4; // multiply-adds of one unit of work: about one transform's cost

int levelOrder (int level)
{
    return Convolver::firstLevelOrder + 2 * level;
}
} // namespace

/** The partitions for a processing rate, and a transform for each partition size. */
struct Convolver::Layout
{
    struct Shape
    {
        int order, size, start, capacity; // samples; capacity in partitions
    };

    double sampleRate = 0;
    int maxLength = 0; // the longest response played, in samples
    std::vector<Shape> shapes;
    std::vector<std::unique_ptr<RealFft>> ffts; // twice each partition size

    explicit Layout (double rate)
        : sampleRate (rate)
        , maxLength ((int) std::ceil (maxResponseSeconds * rate))
    {
        // Level i starts at twice its partition size, where level i - 1 (four times smaller) ends.
        for (int i = 0; i < numLevels; ++i)
        {
            const int order = levelOrder (i), size = 1 << order, start = 2 * size;
            if (start >= maxLength)
                break;
            const int end = i == numLevels - 1 ? maxLength : std::min (maxLength, 8 * size);
            shapes.push_back ({ order, size, start, (end - start + size - 1) / size });
            ffts.push_back (std::make_unique<RealFft> (order + 1));
        }
    }
};

/** A response ready to play: per channel of the room, the head's taps and each level's partition
    spectra, split into real and imaginary parts and scaled for the inverse transform. */
struct Convolver::Response
{
    struct Partitions
    {
        int count = 0; // the same for every channel
        std::vector<AlignedFloats> re, im; // per channel: count x (size + 1)
    };

    int channels = 1; // 1, 2 or 4, as the room's responses
    std::vector<std::vector<float>> heads; // per channel
    std::vector<Partitions> levels;
};

namespace
{
/** JUCE's convolution scales a response to an energy of 1/64, and so do we, so that a room sounds
    as loud as it always has: the energy per output fed, one gain for every channel so that the
    room keeps its balance (a mono room feeds both outputs alike, so it counts once). A stereo room
    of two equal channels thus plays as the one channel does, and a true-stereo room without cross
    paths as the stereo room of its straight paths. */
void normalise (juce::AudioBuffer<float>& response)
{
    float energy = 0.0f;
    for (int ch = 0; ch < response.getNumChannels(); ++ch)
    {
        float channelEnergy = 0.0f;
        for (int i = 0; i < response.getNumSamples(); ++i)
            channelEnergy += response.getSample (ch, i) * response.getSample (ch, i);
        energy += channelEnergy;
    }
    energy /= response.getNumChannels() == 1 ? 1.0f : 2.0f;
    if (energy >= 1.0e-8f)
        response.applyGain (0.125f / std::sqrt (energy));
}

std::unique_ptr<Convolver::Response> prepareResponse (
    const Convolver::Layout& layout, const juce::AudioBuffer<float>& room, double sampleRate)
{
    // A room of any other count of channels plays its first.
    const int channels = room.getNumChannels() == 2 || room.getNumChannels() == 4 ? room.getNumChannels() : 1;
    auto h = resampled (room, sampleRate, layout.sampleRate);
    h.setSize (channels, h.getNumSamples(), true);
    normalise (h);
    const int length = std::min (h.getNumSamples(), layout.maxLength);

    auto response = std::make_unique<Convolver::Response>();
    response->channels = channels;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& head = response->heads.emplace_back ((size_t) Convolver::headTaps, 0.0f);
        std::copy_n (h.getReadPointer (ch), std::min (length, Convolver::headTaps), head.begin());
    }

    for (size_t i = 0; i < layout.shapes.size(); ++i)
    {
        const auto& shape = layout.shapes[i];
        const auto& fft = *layout.ffts[i];
        auto& level = response->levels.emplace_back();
        level.count = std::clamp ((length - shape.start + shape.size - 1) / shape.size, 0, shape.capacity);
        if (level.count == 0)
            continue;

        const int bins = shape.size + 1;
        auto input = allocateAligned ((size_t) fft.size());
        auto spectrum = allocateAligned ((size_t) fft.spectrumFloats());
        const float scale = 1.0f / fft.inverseGain();
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* taps = h.getReadPointer (ch);
            auto& re = level.re.emplace_back (allocateAligned ((size_t) (level.count * bins)));
            auto& im = level.im.emplace_back (allocateAligned ((size_t) (level.count * bins)));
            for (int p = 0; p < level.count; ++p)
            {
                // One partition, zero-padded to the transform's size: overlap-save keeps the second half.
                const int first = shape.start + p * shape.size;
                std::fill_n (input.get(), fft.size(), 0.0f);
                std::copy_n (taps + first, std::min (shape.size, length - first), input.get());
                fft.forward (input.get(), spectrum.get());
                for (int k = 0; k < bins; ++k)
                {
                    re[(size_t) (p * bins + k)] = spectrum[(size_t) (2 * k)] * scale;
                    im[(size_t) (p * bins + k)] = spectrum[(size_t) (2 * k + 1)] * scale;
                }
            }
        }
    }
    return response;
}

/** acc += x * h, bin by bin, on split spectra. */
void multiplyAdd (float* __restrict accRe, float* __restrict accIm, const float* __restrict xRe,
    const float* __restrict xIm, const float* __restrict hRe, const float* __restrict hIm, int bins) noexcept
{
    for (int k = 0; k < bins; ++k)
    {
        accRe[k] += xRe[k] * hRe[k] - xIm[k] * hIm[k];
        accIm[k] += xRe[k] * hIm[k] + xIm[k] * hRe[k];
    }
}
} // namespace

int Convolver::routesOf (int roomChannels, int busChannels, Routes& routes) noexcept
{
    // Output by output, so that the paths into one output add up in one sum.
    jassert (busChannels >= 1 && busChannels <= 2);
    int count = 0;
    for (int out = 0; out < busChannels; ++out)
    {
        if (roomChannels == 4)
        {
            // Left to left, left to right, right to left, right to right. A mono bus hears one
            // input on both sides, so its output is the left output of that.
            routes[(size_t) count++] = { out, 0, out };
            routes[(size_t) count++] = { 2 + out, busChannels - 1, out };
        }
        else
        {
            routes[(size_t) count++] = { roomChannels == 2 ? out : 0, out, out };
        }
    }
    return count;
}

/** One level of uniform partitions on the audio side: the spectra of its input blocks (shared by
    every response and every path that reads the input), and the job of its newest block, done a
    few units at a time. */
struct Convolver::Level
{
    int index = 0, size = 0, start = 0, capacity = 0, bins = 0;
    const RealFft* fft = nullptr;
    std::vector<AlignedFloats> inputRe, inputIm; // per channel: capacity blocks of bins, a ring
    std::vector<AlignedFloats> sumRe, sumIm; // per response and output
    AlignedFloats timeIn, spectrum, timeOut;
    int newest = 0; // ring slot of the newest input block
    int filled = 0; // input blocks since the last reset, up to capacity
    int channels = 0; // of the job

    // The job of the input block that ended at jobEnd: forward transforms, multiply-adds in groups
    // of partitions, inverse transforms; its output is due jobEnd + size samples later.
    int64_t jobEnd = -1;
    int unitsDone = 0, unitsTotal = 0, groups = 0;
    Response* responses[2] {}; // the one fading out first
    Routes routes[2] {}; // each response's paths
    int numRoutes[2] {};
    int numResponses = 0;
    Response* playing = nullptr; // what the level's last job faded to

    bool uses (const Response* r) const noexcept
    {
        return unitsDone < unitsTotal && std::find (responses, responses + numResponses, r) != responses + numResponses;
    }

    /** Starts the job of the input block that ended at time, fading from what this level plays to
        the newest response. */
    void startJob (int64_t time, Response* latest, int activeChannels) noexcept;

    /** How many of the job's units are due by time: in proportion to the time the job has had,
        all of them by the end of its period. */
    int unitsDueBy (int64_t time) const noexcept;

    // The job's units, in order: one forward transform per channel, then the multiply-adds of each
    // response and path in groups of partitions, then one inverse transform per response and
    // output.

    /** The newest 2N inputs of one channel into the newest slot of its input spectra. */
    void transformInput (int channel, const float* history, int historyMask) noexcept;

    /** One group of partitions of one response and path, multiplied and added to its output's sum. */
    void multiplyGroup (int unit) noexcept;

    /** One response and output back to time, added to what is still to play. */
    void addOutput (int which, std::vector<AlignedFloats>& ringing, int outputMask) noexcept;
};

void Convolver::Level::startJob (int64_t time, Response* latest, int activeChannels) noexcept
{
    jobEnd = time;
    newest = (newest + 1) % capacity;
    filled = std::min (filled + 1, capacity);
    numResponses = 0;
    if (latest != nullptr)
    {
        // From what this level plays to the newest, however many arrived meanwhile.
        if (playing != nullptr && playing != latest)
            responses[numResponses++] = playing;
        responses[numResponses++] = latest;
        playing = latest;
    }
    channels = activeChannels;
    numRoutes[0] = numRoutes[1] = 0;
    int most = 0, multiplies = 0;
    for (int r = 0; r < numResponses; ++r)
    {
        most = std::max (most, responses[r]->levels[(size_t) index].count);
        numRoutes[r] = routesOf (responses[r]->channels, channels, routes[r]);
        multiplies += numRoutes[r];
    }
    groups = std::max (1, (most + groupPartitions - 1) / groupPartitions);
    unitsDone = 0;
    unitsTotal = channels + multiplies * groups + numResponses * channels;
}

int Convolver::Level::unitsDueBy (int64_t time) const noexcept
{
    if (jobEnd < 0)
        return 0;
    const auto elapsed = std::min<int64_t> (time - jobEnd, size);
    return (int) ((unitsTotal * elapsed + size - 1) / size);
}

void Convolver::Level::transformInput (int channel, const float* history, int historyMask) noexcept
{
    const int64_t first = jobEnd - 2 * size;
    for (int i = 0; i < 2 * size; ++i)
        timeIn[(size_t) i] = history[(first + i) & historyMask];
    fft->forward (timeIn.get(), spectrum.get());
    float* re = inputRe[(size_t) channel].get() + newest * bins;
    float* im = inputIm[(size_t) channel].get() + newest * bins;
    for (int k = 0; k < bins; ++k)
    {
        re[k] = spectrum[(size_t) (2 * k)];
        im[k] = spectrum[(size_t) (2 * k + 1)];
    }
}

void Convolver::Level::multiplyGroup (int unit) noexcept
{
    int r = 0;
    for (; unit >= numRoutes[r] * groups; ++r)
        unit -= numRoutes[r] * groups;
    const int group = unit % groups, path = unit / groups;
    const auto& route = routes[r][(size_t) path];
    const auto& parts = responses[r]->levels[(size_t) index];
    const auto which = (size_t) (r * channels + route.output);
    float* accRe = sumRe[which].get();
    float* accIm = sumIm[which].get();
    if (group == 0 && (path == 0 || routes[r][(size_t) path - 1].output != route.output))
    {
        std::fill_n (accRe, bins, 0.0f);
        std::fill_n (accIm, bins, 0.0f);
    }
    const float* hRe = parts.count > 0 ? parts.re[(size_t) route.response].get() : nullptr;
    const float* hIm = parts.count > 0 ? parts.im[(size_t) route.response].get() : nullptr;
    const auto& xRe = inputRe[(size_t) route.input];
    const auto& xIm = inputIm[(size_t) route.input];
    const int last = std::min ({ parts.count, filled, (group + 1) * groupPartitions });
    for (int p = group * groupPartitions; p < last; ++p)
    {
        const int slot = (newest - p + capacity) % capacity;
        multiplyAdd (
            accRe, accIm, xRe.get() + slot * bins, xIm.get() + slot * bins, hRe + p * bins, hIm + p * bins, bins);
    }
}

void Convolver::Level::addOutput (int which, std::vector<AlignedFloats>& ringing, int outputMask) noexcept
{
    const int r = which / channels, ch = which % channels;
    if (responses[r]->levels[(size_t) index].count == 0)
        return;
    const float* re = sumRe[(size_t) which].get();
    const float* im = sumIm[(size_t) which].get();
    for (int k = 0; k < bins; ++k)
    {
        spectrum[(size_t) (2 * k)] = re[k];
        spectrum[(size_t) (2 * k + 1)] = im[k];
    }
    fft->inverse (spectrum.get(), timeOut.get());

    // The second half is this block's output, due from start - N after its end.
    float* out = ringing[(size_t) ch].get();
    const int64_t due = jobEnd - size + start;
    const float* y = timeOut.get() + size;
    if (numResponses == 2)
    {
        // The first block after a new response arrives crossfades from the old one.
        const float step = 1.0f / (float) size;
        for (int i = 0; i < size; ++i)
        {
            const float rise = (float) (i + 1) * step;
            out[(due + i) & outputMask] += y[i] * (r == 0 ? 1.0f - rise : rise);
        }
    }
    else
    {
        for (int i = 0; i < size; ++i)
            out[(due + i) & outputMask] += y[i];
    }
}

Convolver::Convolver()
{
    // Started once every member it touches exists.
    loader = std::thread ([this] { loaderLoop(); });
}

Convolver::~Convolver()
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        quitting = true;
    }
    requestReady.notify_all();
    loader.join();
    freeResponses();
}

void Convolver::freeResponses()
{
    for (auto*& r : live)
        delete std::exchange (r, nullptr);
    delete pending.exchange (nullptr);
    collectRetired();
    current = headFrom = nullptr;
    for (auto& level : levels)
        level.playing = nullptr;
}

void Convolver::collectRetired() noexcept
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr);
}

void Convolver::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (maximumBlockSize); // any block size: blocks run in segments of the first level
    numChannels = std::clamp (numChannels, 1, 2);

    // Hosts prepare again on a transport start or a change of block size: at the same rate the
    // responses still fit, and the room keeps playing with no gap while a new one would load.
    if (numChannels == channels && preparedRate == sampleRate)
    {
        reset();
        return;
    }
    auto newLayout = std::make_shared<const Layout> (sampleRate);

    std::vector<Level> newLevels (newLayout->shapes.size());
    for (size_t i = 0; i < newLevels.size(); ++i)
    {
        auto& level = newLevels[i];
        const auto& shape = newLayout->shapes[i];
        level.index = (int) i;
        level.size = shape.size;
        level.start = shape.start;
        level.capacity = shape.capacity;
        level.bins = shape.size + 1;
        level.fft = newLayout->ffts[i].get();
        for (int c = 0; c < numChannels; ++c)
        {
            level.inputRe.push_back (allocateAligned ((size_t) (shape.capacity * level.bins)));
            level.inputIm.push_back (allocateAligned ((size_t) (shape.capacity * level.bins)));
        }
        for (int s = 0; s < 2 * numChannels; ++s)
        {
            level.sumRe.push_back (allocateAligned ((size_t) level.bins));
            level.sumIm.push_back (allocateAligned ((size_t) level.bins));
        }
        level.timeIn = allocateAligned ((size_t) level.fft->size());
        level.timeOut = allocateAligned ((size_t) level.fft->size());
        level.spectrum = allocateAligned ((size_t) level.fft->spectrumFloats());
    }

    // The input a level's transform reads ends at most one partition before now; what is still to
    // ring reaches two of the largest partitions ahead.
    const int largest = newLevels.empty() ? 64 : newLevels.back().size;
    const int historyLength = juce::nextPowerOfTwo (4 * largest + headTaps);
    const int outputLength = juce::nextPowerOfTwo (4 * largest);
    std::vector<AlignedFloats> newHistory, newRinging;
    for (int c = 0; c < numChannels; ++c)
    {
        newHistory.push_back (allocateAligned ((size_t) historyLength));
        newRinging.push_back (allocateAligned ((size_t) outputLength));
    }

    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        layout = newLayout;
        // Responses made for the last rate do not fit this one: the newest is made again.
        if (! request && lastRequest)
            request = Request { lastRequest->samples, lastRequest->sampleRate };
        freeResponses();
    }

    levels = std::move (newLevels);
    history = std::move (newHistory);
    ringing = std::move (newRinging);
    historyMask = historyLength - 1;
    outputMask = outputLength - 1;
    channels = numChannels;
    preparedRate = sampleRate;
    headInput.assign ((size_t) (numChannels * (headTaps - 1 + (1 << firstLevelOrder))), 0.0f);
    reset();
    requestReady.notify_all();
}

void Convolver::reset() noexcept
{
    for (auto& b : history)
        std::fill_n (b.get(), historyMask + 1, 0.0f);
    for (auto& b : ringing)
        std::fill_n (b.get(), outputMask + 1, 0.0f);
    // The input spectra are not cleared (megabytes, on the audio thread): blocks from before the
    // reset are simply never read again.
    for (auto& level : levels)
    {
        level.filled = 0;
        level.jobEnd = -1;
        level.unitsDone = level.unitsTotal = 0;
        level.numResponses = 0;
        level.newest = 0;
        level.playing = current; // nothing rings that could fade
    }
    headFade = 1.0f;
    headFrom = nullptr;
    now = 0;
}

void Convolver::load (juce::AudioBuffer<float>&& response, double responseSampleRate)
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        lastRequest = Request { response, responseSampleRate };
        request = Request { std::move (response), responseSampleRate };
    }
    requestReady.notify_all();
}

void Convolver::waitUntilLoaded()
{
    {
        std::unique_lock<std::mutex> lock (requestMutex);
        loaderIdle.wait (lock, [this] { return (! request || layout == nullptr) && ! loaderBusy; });
    }
    collectRetired();
}

void Convolver::loaderLoop()
{
    std::unique_lock<std::mutex> lock (requestMutex);
    for (;;)
    {
        // Woken by a request, and now and then to free what the audio thread has played out.
        requestReady.wait_for (
            lock, std::chrono::milliseconds (100), [this] { return quitting || (request && layout != nullptr); });
        collectRetired();
        if (quitting)
            return;
        if (! request || layout == nullptr)
            continue;

        auto job = std::move (*request);
        request.reset();
        const auto forLayout = layout;
        loaderBusy = true;
        lock.unlock();

        std::unique_ptr<Response> response;
        try
        {
            response = prepareResponse (*forLayout, job.samples, job.sampleRate);
        }
        catch (const std::bad_alloc&)
        {
            // Out of memory: what plays keeps playing.
        }

        lock.lock();
        loaderBusy = false;
        // Published under the lock, so a prepare() for another rate never sees it; a response
        // that was never played makes way for the newer one.
        if (response != nullptr && forLayout == layout)
            delete pending.exchange (response.release());
        if (! request)
            loaderIdle.notify_all();
    }
}

void Convolver::takeNewResponse() noexcept
{
    // The head fades over one segment: a newer response waits for that, never for the levels.
    if (headFade < 1.0f || pending.load (std::memory_order_relaxed) == nullptr)
        return;
    const auto slot = std::find (live.begin(), live.end(), nullptr);
    if (slot == live.end())
        return; // live, the loader has yet to free what played out

    *slot = pending.exchange (nullptr);
    if (current != nullptr)
    {
        headFrom = current;
        headFade = 0.0f;
    }
    current = *slot;
}

bool Convolver::inUse (const Response* response) const noexcept
{
    if (response == current || response == headFrom)
        return true;
    return std::any_of (levels.begin(), levels.end(),
        [response] (const Level& level) { return level.playing == response || level.uses (response); });
}

void Convolver::retireUnused() noexcept
{
    for (auto& held : live)
    {
        if (held == nullptr || inUse (held))
            continue;
        // Freed by the loader, or between an offline render's blocks; with every slot taken it
        // stays here a segment longer.
        for (auto& slot : retired)
        {
            Response* empty = nullptr;
            if (slot.compare_exchange_strong (empty, held))
            {
                held = nullptr;
                break;
            }
        }
    }
}

void Convolver::runLevel (Level& level, int64_t time) noexcept
{
    for (const int due = level.unitsDueBy (time); level.unitsDone < due;)
        runUnit (level, level.unitsDone++);
    if (time % level.size == 0)
        level.startJob (time, current, activeChannels);
}

void Convolver::runUnit (Level& level, int unit) noexcept
{
    const int c = level.channels;
    if (unit < c)
    {
        level.transformInput (unit, history[(size_t) unit].get(), historyMask);
        return;
    }
    unit -= c;

    const int multiplyUnits = (level.numRoutes[0] + level.numRoutes[1]) * level.groups;
    if (unit < multiplyUnits)
        level.multiplyGroup (unit);
    else
        level.addOutput (unit - multiplyUnits, ringing, outputMask);
}

void Convolver::processSegment (const float* const* input, float* const* output, int length) noexcept
{
    const int pastLength = headTaps - 1 + (1 << firstLevelOrder);
    for (int ch = 0; ch < activeChannels; ++ch)
    {
        float* x = history[(size_t) ch].get();
        for (int i = 0; i < length; ++i)
            x[(now + i) & historyMask] = input[ch][i];

        // The head reads the last headTaps - 1 inputs and this segment.
        float* past = headInput.data() + ch * pastLength;
        for (int i = 0; i < headTaps - 1 + length; ++i)
            past[i] = x[(now - (headTaps - 1) + i) & historyMask];
    }

    // The head in direct form, tap by tap, so that the loop over the segment's samples runs
    // vectorised; each output adds up the paths that reach it.
    const auto convolveInto = [&] (const Response& response, int out, float* sum)
    {
        std::fill_n (sum, length, 0.0f);
        Routes routes;
        const int count = routesOf (response.channels, activeChannels, routes);
        for (int r = 0; r < count; ++r)
        {
            if (routes[(size_t) r].output != out)
                continue;
            const auto& taps = response.heads[(size_t) routes[(size_t) r].response];
            const float* past = headInput.data() + routes[(size_t) r].input * pastLength;
            for (int j = 0; j < headTaps; ++j)
            {
                const float tap = taps[(size_t) j];
                const float* from = past + headTaps - 1 - j;
                for (int i = 0; i < length; ++i)
                    sum[i] += tap * from[i];
            }
        }
    };

    // A new response's head rises over one segment's length, the old one's falls.
    const float fadeStep = 1.0f / (float) (1 << firstLevelOrder);
    const bool fading = headFrom != nullptr && headFade < 1.0f;
    for (int ch = 0; ch < activeChannels; ++ch)
    {
        float* ring = ringing[(size_t) ch].get();
        float* y = output[ch];
        for (int i = 0; i < length; ++i)
        {
            auto& due = ring[(now + i) & outputMask];
            y[i] = due;
            due = 0.0f;
        }
        if (current == nullptr)
            continue;

        float fresh[1 << firstLevelOrder], old[1 << firstLevelOrder];
        convolveInto (*current, ch, fresh);
        if (fading)
        {
            convolveInto (*headFrom, ch, old);
            for (int i = 0; i < length; ++i)
            {
                const float rise = std::min (1.0f, headFade + fadeStep * (float) (i + 1));
                y[i] += rise * fresh[i] + (1.0f - rise) * old[i];
            }
        }
        else
        {
            for (int i = 0; i < length; ++i)
                y[i] += fresh[i];
        }
    }
    if (fading)
        headFade = std::min (1.0f, headFade + fadeStep * (float) length);
    if (headFade >= 1.0f)
        headFrom = nullptr;

    now += length;
    for (auto& level : levels)
        runLevel (level, now);
    retireUnused();
}

void Convolver::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    takeNewResponse();

    const int numSamples = (int) block.getNumSamples();
    activeChannels = std::min ((int) block.getNumChannels(), channels);
    const int segment = 1 << firstLevelOrder;
    for (int done = 0; done < numSamples;)
    {
        const int length = std::min (numSamples - done, segment - (int) (now % segment));
        const float* in[2] {};
        float* out[2] {};
        for (int ch = 0; ch < activeChannels; ++ch)
            in[ch] = out[ch] = block.getChannelPointer ((size_t) ch) + done;
        processSegment (in, out, length);
        done += length;
    }
}
} // namespace room
