#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace room
{
struct PartitionPlan;
struct PreparedResponse;

/** Rooms prepared on a thread of their own and handed to the audio thread without locks. Of
    several rooms handed over before one is prepared, only the newest is; a prepared response that
    never played makes way for a newer one. The audio thread holds what it takes until nothing
    plays it, then hands it back for the loader to free: it never allocates, frees, locks or waits
    here. */
class ResponseHandOver final
{
public:
    /** Responses the audio side holds at once: the newest, what each level still fades from or
        plays, and what has played out until the loader frees it (at most ten are in use). */
    static constexpr int maxLive = 16;

    ResponseHandOver();
    ~ResponseHandOver();

    /** A room to prepare, in the background, once there is a plan. */
    void load (juce::AudioBuffer<float>&& room, double roomSampleRate);

    /** For a new processing rate: frees every response, prepared or held, made by the last plan,
        and prepares the newest room handed over again by this one. Never while the audio side
        runs. */
    void replacePlan (std::shared_ptr<const PartitionPlan> plan);

    /** Waits until every room handed over has been prepared, and frees what has played out. */
    void waitUntilLoaded();

    /** Audio thread: whether takePrepared() has a response to give. */
    bool hasPrepared() const noexcept { return pending.load (std::memory_order_acquire) != nullptr; }

    /** Audio thread: the newest prepared response, held from now on; null where there is none, or
        where every slot is held until the loader frees what played out. */
    PreparedResponse* takePrepared() noexcept;

    /** Audio thread: hands every response held that inUse says nothing plays back to the loader.
        Where every slot to hand it back in is taken, it is held a little longer. */
    template<typename InUse> void retireUnused (const InUse& inUse) noexcept
    {
        for (auto& held : live)
        {
            if (held == nullptr || inUse (held))
                continue;
            for (auto& slot : retired)
            {
                PreparedResponse* empty = nullptr;
                if (slot.compare_exchange_strong (empty, held))
                {
                    held = nullptr;
                    break;
                }
            }
        }
    }

private:
    struct Request
    {
        juce::AudioBuffer<float> samples;
        double sampleRate;
    };

    void loaderLoop();
    void collectRetired() noexcept;
    void freeResponses();

    // Shared with the loader thread, under requestMutex.
    std::mutex requestMutex;
    std::condition_variable requestReady, loaderIdle;
    std::optional<Request> request, lastRequest;
    std::shared_ptr<const PartitionPlan> plan;
    bool loaderBusy = false, quitting = false;

    // Handed between the threads without locks.
    std::atomic<PreparedResponse*> pending { nullptr }; // prepared, not yet playing
    std::array<std::atomic<PreparedResponse*>, maxLive> retired {}; // played out, to be freed

    std::array<PreparedResponse*, maxLive> live {}; // the audio side's: every response it holds

    std::thread loader; // last: started once every member it touches exists
};
} // namespace room
