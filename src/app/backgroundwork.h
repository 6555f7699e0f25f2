#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>

// The one way the windows hand a measure to a worker thread.

// Runs `work` and returns what it threw as text, or an empty text when it returned.
std::string FailureOf(const std::function<void()>& work);

// Starts `work` on `worker`. When no thread can be had, returns false and says why in `failure`.
bool StartWorker(std::thread& worker, std::function<void()> work, QString& failure);

// Asks the job under way, if any, to stop, waits for its worker and lets the job go.
template <typename TJob> void StopWorker(std::shared_ptr<TJob>& job, std::thread& worker)
{
    if (job)
        job->Cancel = true;
    if (worker.joinable())
        worker.join();
    job.reset();
}
