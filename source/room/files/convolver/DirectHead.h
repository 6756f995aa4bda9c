#pragma once

#include <cstdint>
#include <vector>

namespace room
{
struct PreparedResponse;
struct SignalRings;

/** The first PartitionPlan::headTaps samples of a response, in direct form over segments of at
    most one first-level partition: the levels start where it ends. A new response's head rises
    over one segment's length while the old one's falls. */
class DirectHead final
{
public:
    /** Sized for numChannels inputs. Allocates. */
    void prepare (int numChannels);

    /** Nothing fades. */
    void reset() noexcept;

    /** The next segments fade from previous to what plays. */
    void fadeFrom (const PreparedResponse* previous) noexcept;

    /** True until the last fade is over. */
    bool isFading() const noexcept { return fade < 1.0f; }

    bool holds (const PreparedResponse* response) const noexcept { return response == from; }

    /** Takes the input it reads, the last headTaps - 1 samples and length more from time now on,
        from the history of each channel. */
    void gather (const SignalRings& rings, int channels, int64_t now, int length) noexcept;

    /** Adds what plays (none where null) to each channel's output, over the samples gathered. */
    void addTo (float* const* output, const PreparedResponse* playing, int channels, int length) noexcept;

private:
    void convolve (const PreparedResponse& response, int out, float* sum, int channels, int length) const noexcept;

    std::vector<float> input; // per channel: headTaps - 1 samples of the past and one segment
    float fade = 1; // 0..1: the crossfade from `from` to what plays
    const PreparedResponse* from = nullptr; // what fades out
};
} // namespace room
