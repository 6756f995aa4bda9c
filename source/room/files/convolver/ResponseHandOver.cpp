#include "room/files/convolver/ResponseHandOver.h"

#include "room/files/convolver/PartitionPlan.h"
#include "room/files/convolver/ResponsePrep.h"

#include <algorithm>
#include <utility>

namespace room
{
ResponseHandOver::ResponseHandOver()
    : loader ([this] { loaderLoop(); })
{
}

ResponseHandOver::~ResponseHandOver()
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        quitting = true;
    }
    requestReady.notify_all();
    loader.join();
    freeResponses();
}

void ResponseHandOver::freeResponses()
{
    for (auto*& r : live)
        delete std::exchange (r, nullptr);
    delete pending.exchange (nullptr);
    collectRetired();
}

void ResponseHandOver::collectRetired() noexcept
{
    for (auto& slot : retired)
        delete slot.exchange (nullptr);
}

void ResponseHandOver::load (juce::AudioBuffer<float>&& room, double roomSampleRate)
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        lastRequest = Request { room, roomSampleRate };
        request = Request { std::move (room), roomSampleRate };
    }
    requestReady.notify_all();
}

void ResponseHandOver::replacePlan (std::shared_ptr<const PartitionPlan> newPlan)
{
    {
        const std::lock_guard<std::mutex> lock (requestMutex);
        plan = std::move (newPlan);
        // Responses made for the last rate do not fit this one: the newest is made again.
        if (! request && lastRequest)
            request = Request { lastRequest->samples, lastRequest->sampleRate };
        freeResponses();
    }
    requestReady.notify_all();
}

void ResponseHandOver::waitUntilLoaded()
{
    {
        std::unique_lock<std::mutex> lock (requestMutex);
        loaderIdle.wait (lock, [this] { return (! request || plan == nullptr) && ! loaderBusy; });
    }
    collectRetired();
}

void ResponseHandOver::loaderLoop()
{
    std::unique_lock<std::mutex> lock (requestMutex);
    for (;;)
    {
        // Woken by a request, and now and then to free what the audio thread has played out.
        requestReady.wait_for (
            lock, std::chrono::milliseconds (100), [this] { return quitting || (request && plan != nullptr); });
        collectRetired();
        if (quitting)
            return;
        if (! request || plan == nullptr)
            continue;

        auto job = std::move (*request);
        request.reset();
        const auto forPlan = plan;
        loaderBusy = true;
        lock.unlock();

        std::unique_ptr<PreparedResponse> response;
        try
        {
            response = prepareResponse (*forPlan, job.samples, job.sampleRate);
        }
        catch (const std::bad_alloc&)
        {
            // Out of memory: what plays keeps playing.
        }

        lock.lock();
        loaderBusy = false;
        // Published under the lock, so a new plan never sees it; a response that was never played
        // makes way for the newer one.
        if (response != nullptr && forPlan == plan)
            delete pending.exchange (response.release());
        if (! request)
            loaderIdle.notify_all();
    }
}

PreparedResponse* ResponseHandOver::takePrepared() noexcept
{
    if (pending.load (std::memory_order_relaxed) == nullptr)
        return nullptr;
    const auto slot = std::find (live.begin(), live.end(), nullptr);
    if (slot == live.end())
        return nullptr; // live, the loader has yet to free what played out
    *slot = pending.exchange (nullptr);
    return *slot;
}
} // namespace room
