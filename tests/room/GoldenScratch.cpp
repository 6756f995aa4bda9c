// Scratch, never committed: the engine's output before and after a refactor, bit for bit.
#include "room/Engine.h"
#include "room/Dispatch.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <fstream>
#include <random>
#include <cmath>

namespace
{
// Blocks starting before sample switchAt play with the first controls, later ones with the second.
// A mono case hands the engine a null right channel.
struct Case { const char* name; double rate; int block; bool mono; room::Controls first, second; int switchAt; };

std::vector<float> render (const Case& c)
{
    // Setting NARROW to anything turns the wide build off for the rest of the run. The two builds
    // round differently, so record and compare under the same setting.
    if (std::getenv ("NARROW")) room::wideVectors() = false;
    room::Engine e;
    e.prepare (c.rate);
    const int total = (int) (2.0 * c.rate);
    std::vector<float> l ((size_t) total), r ((size_t) total);
    std::mt19937 rng (7);
    // The standard fixes the generator's sequence but not how this distribution maps it, so
    // recordings only compare within one standard library.
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    for (int i = 0; i < total; ++i) { l[(size_t) i] = i < total / 2 ? u (rng) : 0.0f; r[(size_t) i] = i < total / 2 ? u (rng) : 0.0f; }
    for (int done = 0; done < total;)
    {
        const int n = std::min (c.block, total - done);
        // The switch waits for a block to start: with blocks of 333 and switchAt 24000, the block
        // at 23976 still uses the first controls and the one at 24309 the second.
        e.process (l.data() + done, c.mono ? nullptr : r.data() + done, n, done >= c.switchAt ? c.second : c.first);
        done += n;
    }
    // The right channel follows the left, so an index of total or more in the report is a right
    // sample.
    if (! c.mono) l.insert (l.end(), r.begin(), r.end());
    return l;
}
}

TEST (GoldenScratch, SameBits)
{
    std::vector<Case> cases;
    for (int s = 0; s < 4; ++s)
    {
        room::Controls c; c.space = (float) s; c.mix = 100;
        // 1 << 30 lies beyond the longest render, 192000 samples, so the switch never happens.
        cases.push_back ({ "space", 48000, 64, false, c, c, 1 << 30 });
    }
    room::Controls a; a.space = 2; a.mix = 80; a.mod = 100; a.predelay = 100; a.sendEq = 4; a.size = 0;
    room::Controls b = a; b.size = 100; b.decay = 6; b.early = 100;
    cases.push_back ({ "glide", 48000, 100, false, a, b, 24000 });
    room::Controls p; p.space = 3; p.sendEq = 3; p.sendEqPost = 1; p.bass = -100; p.highs = 100; p.mix = 60;
    cases.push_back ({ "platepost", 48000, 512, true, p, p, 1 << 30 });
    room::Controls h = p; h.space = 0; h.sendEqPost = 0; room::Controls h2 = h; h2.space = 2; h2.bass = 100;
    cases.push_back ({ "switch", 48000, 333, false, h, h2, 24000 });
    room::Controls d; d.mix = 70; d.space = 1;
    cases.push_back ({ "rate44", 44100, 1, false, d, d, 1 << 30 });
    cases.push_back ({ "rate96", 96000, 4096, false, d, d, 1 << 30 });
    cases.push_back ({ "rate8k", 8000, 77, false, d, d, 1 << 30 });
    int i = 0;
    for (const auto& c : cases)
    {
        const auto out = render (c);
        // The case's position is part of the file name, so inserting or reordering cases orphans
        // earlier recordings. The folder must already exist, as ofstream does not create it.
        const std::string path = "/tmp/golden/" + std::to_string (i++) + c.name + ".f32";
        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            // With no recording yet, this run's output becomes the reference and nothing is
            // compared.
            std::ofstream (path, std::ios::binary).write ((const char*) out.data(), (std::streamsize) (out.size() * 4));
            continue;
        }
        std::ofstream ("/tmp/golden-new-" + std::to_string (i - 1) + c.name + ".f32", std::ios::binary).write ((const char*) out.data(), (std::streamsize) (out.size() * 4));
        std::vector<float> old (out.size());
        in.read ((char*) old.data(), (std::streamsize) (old.size() * 4));
        float worst = 0, peak = 0; size_t differing = 0, at = 0;
        for (size_t k = 0; k < out.size(); ++k) { if (std::abs (out[k] - old[k]) > worst) { worst = std::abs (out[k] - old[k]); at = k; } peak = std::max (peak, std::abs (old[k])); differing += out[k] != old[k]; }
        // The 1e-30 keeps the logarithm finite when nothing differs, printing -600 dB.
        std::printf ("%-12s differing %zu worst %.3g at %zu (%.9g vs %.9g) (%.1f dB of peak)\n", c.name, differing, worst, at, out[at], old[at], 20 * std::log10 (worst / peak + 1e-30));
        EXPECT_EQ (differing, 0u) << c.name;
    }
}
