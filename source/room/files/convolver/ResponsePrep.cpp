#include "room/files/convolver/ResponsePrep.h"

#include "room/files/Resample.h"
#include "room/files/convolver/PartitionPlan.h"

#include <algorithm>
#include <cmath>

namespace room
{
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

/** One level's partition spectra of every channel of h, the first length samples of which play. */
PreparedResponse::Partitions partitionsOf (
    const PartitionPlan& plan, int levelIndex, const juce::AudioBuffer<float>& h, int length)
{
    const auto& shape = plan.shapes[(size_t) levelIndex];
    const auto& fft = *plan.ffts[(size_t) levelIndex];
    PreparedResponse::Partitions level;
    level.count = plan.partitionsFor (levelIndex, length);
    if (level.count == 0)
        return level;

    const int bins = shape.size + 1;
    auto input = allocateAligned ((size_t) fft.size());
    auto spectrum = allocateAligned ((size_t) fft.spectrumFloats());
    const float scale = 1.0f / fft.inverseGain();
    for (int ch = 0; ch < h.getNumChannels(); ++ch)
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
    return level;
}
} // namespace

std::unique_ptr<PreparedResponse> prepareResponse (
    const PartitionPlan& plan, const juce::AudioBuffer<float>& room, double sampleRate)
{
    // A room of any other count of channels plays its first.
    const int channels = room.getNumChannels() == 2 || room.getNumChannels() == 4 ? room.getNumChannels() : 1;
    auto h = resampled (room, sampleRate, plan.sampleRate);
    h.setSize (channels, h.getNumSamples(), true);
    normalise (h);
    const int length = std::min (h.getNumSamples(), plan.maxLength);

    auto response = std::make_unique<PreparedResponse>();
    response->length = length;
    response->channels = channels;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& head = response->heads.emplace_back ((size_t) PartitionPlan::headTaps, 0.0f);
        std::copy_n (h.getReadPointer (ch), std::min (length, PartitionPlan::headTaps), head.begin());
    }
    for (size_t i = 0; i < plan.shapes.size(); ++i)
        response->levels.push_back (partitionsOf (plan, (int) i, h, length));
    return response;
}
} // namespace room
