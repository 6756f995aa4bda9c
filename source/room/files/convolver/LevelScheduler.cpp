#include "room/files/convolver/LevelScheduler.h"

#include "room/dsp/Dispatch.h"

#include "room/files/convolver/PartitionPlan.h"
#include "room/files/convolver/ResponsePrep.h"
#include "room/files/convolver/Routes.h"
#include "room/files/convolver/SignalRings.h"

#include <algorithm>
#include <optional>

namespace room
{
namespace
{
// The multiply-adds of one unit of work: up to four partitions, and no more bins than four of
// 4096 samples have, about one transform's cost.
constexpr int groupPartitions = 4;
constexpr int groupBins = groupPartitions * (4096 + 1);

/** One group's partitions: the spectra of its inputs and of the response, for each partition. */
struct GroupSpectra
{
    const float* xRe[groupPartitions];
    const float* xIm[groupPartitions];
    const float* hRe[groupPartitions];
    const float* hIm[groupPartitions];
    int parts = 0;
};

/** acc += x * h for every partition of the group, bin by bin, on split spectra. Where the compiler
    has vectors, runs of bins stay in registers over the group's partitions, so the sums are loaded
    and stored once per group rather than once per partition; each bin adds its partitions in the
    same order either way. */
ZEVERU_ALWAYS_INLINE void multiplyAddBins (
    float* __restrict accRe, float* __restrict accIm, const GroupSpectra& g, int bins) noexcept
{
    int first = 0;
#if ZEVERU_LANES
    constexpr int runLanes = 2;
    for (; first + runLanes * lanesWidth <= bins; first += runLanes * lanesWidth)
    {
        Lanes re[runLanes], im[runLanes];
        for (int v = 0; v < runLanes; ++v)
        {
            re[v] = loadLanes (accRe + first + v * lanesWidth);
            im[v] = loadLanes (accIm + first + v * lanesWidth);
        }
        for (int p = 0; p < g.parts; ++p)
            for (int v = 0; v < runLanes; ++v)
            {
                const int k = first + v * lanesWidth;
                const Lanes xRe = loadLanes (g.xRe[p] + k), xIm = loadLanes (g.xIm[p] + k);
                const Lanes hRe = loadLanes (g.hRe[p] + k), hIm = loadLanes (g.hIm[p] + k);
                re[v] += xRe * hRe - xIm * hIm;
                im[v] += xRe * hIm + xIm * hRe;
            }
        for (int v = 0; v < runLanes; ++v)
        {
            storeLanes (accRe + first + v * lanesWidth, re[v]);
            storeLanes (accIm + first + v * lanesWidth, im[v]);
        }
    }
#endif
    for (int p = 0; p < g.parts; ++p)
        for (int k = first; k < bins; ++k)
        {
            accRe[k] += g.xRe[p][k] * g.hRe[p][k] - g.xIm[p][k] * g.hIm[p][k];
            accIm[k] += g.xRe[p][k] * g.hIm[p][k] + g.xIm[p][k] * g.hRe[p][k];
        }
}

void multiplyAddBaseline (float* accRe, float* accIm, const GroupSpectra& g, int bins) noexcept
{
    multiplyAddBins (accRe, accIm, g, bins);
}

/** Eight bins at a time, each bin's products and sums as the baseline rounds them (nothing is
    fused), so a room sounds the same to the bit on either build. */
ZEVERU_WIDE_UNFUSED_TARGET void multiplyAddWide (float* accRe, float* accIm, const GroupSpectra& g, int bins) noexcept
{
    multiplyAddBins (accRe, accIm, g, bins);
}

void multiplyAdd (float* accRe, float* accIm, const GroupSpectra& g, int bins) noexcept
{
    if (wideVectors())
        multiplyAddWide (accRe, accIm, g, bins);
    else
        multiplyAddBaseline (accRe, accIm, g, bins);
}
} // namespace

/** One level: the spectra of its input blocks, and the job of its newest block. */
struct LevelScheduler::Level
{
    Level (const PartitionPlan& plan, int levelIndex, int numChannels);

    int index = 0, size = 0, start = 0, capacity = 0, bins = 0;
    int partitionsPerGroup = groupPartitions;
    const RealFft* fft = nullptr;
    const QuarteredFft* quartered = nullptr; // where the transforms run in pieces
    std::optional<QuarteredFft::Work> work; // the pieces' transform in progress
    int pieces = 1; // units per transform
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
    const PreparedResponse* responses[2] {}; // the one fading out first
    Routes routes[2] {}; // each response's paths
    int numRoutes[2] {};
    int numResponses = 0;
    const PreparedResponse* playing = nullptr; // what the level's last job faded to

    bool uses (const PreparedResponse* r) const noexcept
    {
        return unitsDone < unitsTotal && std::find (responses, responses + numResponses, r) != responses + numResponses;
    }

    void reset (const PreparedResponse* latest) noexcept;

    /** The units due by time, then the next job where time ends a block. */
    void runUntil (int64_t time, const PreparedResponse* latest, int activeChannels, SignalRings& rings) noexcept;

    /** Starts the job of the input block that ended at time, fading from what this level plays to
        the newest response. */
    void startJob (int64_t time, const PreparedResponse* latest, int activeChannels) noexcept;

    /** How many of the job's units are due by time: in proportion to the time the job has had,
        all of them by the end of its period. */
    int unitsDueBy (int64_t time) const noexcept;

    // The job's units, in order: one forward transform per channel, then the multiply-adds of each
    // response and path in groups of partitions, then one inverse transform per response and
    // output; a transform in pieces takes a unit for each piece.
    void runUnit (int unit, SignalRings& rings) noexcept;

    /** The newest 2N inputs of one channel into the newest slot of its input spectra: one piece. */
    void transformInput (int channel, int piece, const SignalRings& rings) noexcept;

    /** One group of partitions of one response and path, multiplied and added to its output's sum. */
    void multiplyGroup (int unit) noexcept;

    /** One response and output back to time, added to what is still to play: one piece. */
    void addOutput (int which, int piece, SignalRings& rings) noexcept;

    /** The inverse transform's second half, this block's output, added to what is still to play. */
    void addToRing (int response, int channel, SignalRings& rings) const noexcept;
};

LevelScheduler::Level::Level (const PartitionPlan& plan, int levelIndex, int numChannels)
{
    const auto& shape = plan.shapes[(size_t) levelIndex];
    index = levelIndex;
    size = shape.size;
    start = shape.start;
    capacity = shape.capacity;
    bins = shape.size + 1;
    fft = plan.ffts[(size_t) levelIndex].get();
    quartered = plan.quartered[(size_t) levelIndex].get();
    if (quartered != nullptr)
    {
        work.emplace (*quartered);
        pieces = QuarteredFft::pieces;
    }
    partitionsPerGroup = std::clamp (groupBins / bins, 1, groupPartitions);
    for (int c = 0; c < numChannels; ++c)
    {
        inputRe.push_back (allocateAligned ((size_t) (shape.capacity * bins)));
        inputIm.push_back (allocateAligned ((size_t) (shape.capacity * bins)));
    }
    for (int s = 0; s < 2 * numChannels; ++s)
    {
        sumRe.push_back (allocateAligned ((size_t) bins));
        sumIm.push_back (allocateAligned ((size_t) bins));
    }
    timeIn = allocateAligned ((size_t) fft->size());
    timeOut = allocateAligned ((size_t) fft->size());
    spectrum = allocateAligned ((size_t) fft->spectrumFloats());
}

void LevelScheduler::Level::reset (const PreparedResponse* latest) noexcept
{
    filled = 0;
    jobEnd = -1;
    unitsDone = unitsTotal = 0;
    numResponses = 0;
    newest = 0;
    playing = latest; // nothing rings that could fade
}

void LevelScheduler::Level::runUntil (
    int64_t time, const PreparedResponse* latest, int activeChannels, SignalRings& rings) noexcept
{
    for (const int due = unitsDueBy (time); unitsDone < due;)
        runUnit (unitsDone++, rings);
    if (time % size == 0)
        startJob (time, latest, activeChannels);
}

void LevelScheduler::Level::startJob (int64_t time, const PreparedResponse* latest, int activeChannels) noexcept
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
    groups = (most + partitionsPerGroup - 1) / partitionsPerGroup; // none where no response plays this level
    unitsDone = 0;
    unitsTotal = (channels + numResponses * channels) * pieces + multiplies * groups;
}

int LevelScheduler::Level::unitsDueBy (int64_t time) const noexcept
{
    if (jobEnd < 0)
        return 0;
    const auto elapsed = std::min<int64_t> (time - jobEnd, size);
    return (int) ((unitsTotal * elapsed + size - 1) / size);
}

void LevelScheduler::Level::runUnit (int unit, SignalRings& rings) noexcept
{
    if (unit < channels * pieces)
    {
        transformInput (unit / pieces, unit % pieces, rings);
        return;
    }
    unit -= channels * pieces;

    const int multiplyUnits = (numRoutes[0] + numRoutes[1]) * groups;
    if (unit < multiplyUnits)
        multiplyGroup (unit);
    else
        addOutput ((unit - multiplyUnits) / pieces, (unit - multiplyUnits) % pieces, rings);
}

void LevelScheduler::Level::transformInput (int channel, int piece, const SignalRings& rings) noexcept
{
    if (piece == 0)
        rings.readHistory (channel, jobEnd - 2 * size, 2 * size, timeIn.get());
    float* re = inputRe[(size_t) channel].get() + newest * bins;
    float* im = inputIm[(size_t) channel].get() + newest * bins;
    if (quartered != nullptr)
    {
        if (piece < QuarteredFft::quarters)
            quartered->forwardQuarter (piece, timeIn.get(), *work);
        else
            quartered->join (*work, re, im);
        return;
    }
    fft->forward (timeIn.get(), spectrum.get());
    for (int k = 0; k < bins; ++k)
    {
        re[k] = spectrum[(size_t) (2 * k)];
        im[k] = spectrum[(size_t) (2 * k + 1)];
    }
}

void LevelScheduler::Level::multiplyGroup (int unit) noexcept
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
    const int last = std::min ({ parts.count, filled, (group + 1) * partitionsPerGroup });
    GroupSpectra g;
    for (int p = group * partitionsPerGroup; p < last; ++p, ++g.parts)
    {
        const int slot = (newest - p + capacity) % capacity;
        g.xRe[g.parts] = xRe.get() + slot * bins;
        g.xIm[g.parts] = xIm.get() + slot * bins;
        g.hRe[g.parts] = hRe + p * bins;
        g.hIm[g.parts] = hIm + p * bins;
    }
    multiplyAdd (accRe, accIm, g, bins);
}

void LevelScheduler::Level::addOutput (int which, int piece, SignalRings& rings) noexcept
{
    const int r = which / channels, ch = which % channels;
    if (responses[r]->levels[(size_t) index].count == 0)
        return;
    const float* re = sumRe[(size_t) which].get();
    const float* im = sumIm[(size_t) which].get();
    if (quartered != nullptr)
    {
        if (piece == 0)
            quartered->split (re, im, *work);
        else
            quartered->inverseQuarter (piece - 1, *work, timeOut.get());
        if (piece == QuarteredFft::pieces - 1)
            addToRing (r, ch, rings);
        return;
    }
    for (int k = 0; k < bins; ++k)
    {
        spectrum[(size_t) (2 * k)] = re[k];
        spectrum[(size_t) (2 * k + 1)] = im[k];
    }
    fft->inverse (spectrum.get(), timeOut.get());
    addToRing (r, ch, rings);
}

void LevelScheduler::Level::addToRing (int r, int ch, SignalRings& rings) const noexcept
{
    // The second half is this block's output, due from start - N after its end. Jobs end on
    // multiples of N and the ring is a larger power of two, so the N samples never wrap.
    const int64_t due = jobEnd - size + start;
    float* out = rings.ringing[(size_t) ch].get() + (due & rings.outputMask);
    const float* y = timeOut.get() + size;
    if (numResponses == 2)
    {
        // The first block after a new response arrives crossfades from the old one.
        const float step = 1.0f / (float) size;
        for (int i = 0; i < size; ++i)
        {
            const float rise = (float) (i + 1) * step;
            out[i] += y[i] * (r == 0 ? 1.0f - rise : rise);
        }
    }
    else
    {
        for (int i = 0; i < size; ++i)
            out[i] += y[i];
    }
}

//==============================================================================
LevelScheduler::LevelScheduler() noexcept = default;
LevelScheduler::~LevelScheduler() = default;
LevelScheduler::LevelScheduler (LevelScheduler&&) noexcept = default;
LevelScheduler& LevelScheduler::operator= (LevelScheduler&&) noexcept = default;

LevelScheduler::LevelScheduler (std::shared_ptr<const PartitionPlan> newPlan, int numChannels)
    : plan (std::move (newPlan))
{
    levels.reserve (plan->shapes.size());
    for (size_t i = 0; i < plan->shapes.size(); ++i)
        levels.emplace_back (*plan, (int) i, numChannels);
}

void LevelScheduler::reset (const PreparedResponse* playing) noexcept
{
    // The input spectra are not cleared (megabytes, on the audio thread): blocks from before the
    // reset are simply never read again.
    for (auto& level : levels)
        level.reset (playing);
}

void LevelScheduler::runUntil (int64_t time, const PreparedResponse* latest, int channels, SignalRings& rings) noexcept
{
    for (auto& level : levels)
        level.runUntil (time, latest, channels, rings);
}

bool LevelScheduler::holds (const PreparedResponse* response) const noexcept
{
    return std::any_of (levels.begin(), levels.end(),
        [response] (const Level& level) { return level.playing == response || level.uses (response); });
}

bool LevelScheduler::playsOnly (const PreparedResponse* response) const noexcept
{
    return std::all_of (levels.begin(), levels.end(),
        [response] (const Level& level)
        { return level.playing == response && (level.numResponses < 2 || level.unitsDone >= level.unitsTotal); });
}
} // namespace room
