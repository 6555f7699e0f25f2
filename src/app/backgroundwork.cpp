/*
 * Turns whatever work throws into text, and turns a failure to start a thread into a message
 * instead of an exception.
 */
#include "backgroundwork.h"

#include <exception>
#include <system_error>

namespace {

const char* const UnknownFailure = "an error of unknown kind";

}  // namespace

std::string FailureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return UnknownFailure;
    }
    return {};
}

bool StartWorker(std::thread& worker, std::function<void()> work, QString& failure)
{
    try {
        // If the thread cannot be started, the constructor throws before the assignment, so worker
        // is left as it was.
        worker = std::thread(std::move(work));
    } catch (const std::system_error& error) {
        failure = QString::fromLocal8Bit(error.what());
        return false;
    }
    return true;
}
