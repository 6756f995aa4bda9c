#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace room
{
/** The room's drift over one cycle: for each sample of it and each side, the sine its delay
    follows, sin (2 pi (0.25 side + clock / period)), taken in single precision from a phase in
    double. A sine per side and sample would cost more than the rest of the drift; the table is
    made once per period and shared by every player at that rate. */
class DriftSines final
{
public:
    /** The table of a period in samples, made on first use (allocates: off the audio thread). */
    static std::shared_ptr<const DriftSines> forPeriod (int64_t period);

    explicit DriftSines (int64_t period);

    /** The sine of side 0 (left) or 1 (right) at a clock of 0..period - 1. */
    float at (int side, int64_t clock) const noexcept { return sines[(size_t) side][(size_t) clock]; }

private:
    std::array<std::vector<float>, 2> sines;
};
} // namespace room
