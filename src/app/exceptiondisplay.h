#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

// Thrown to leave a handler silently.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The title the application shows on its exception display and message boxes.
extern const QString ApplicationTitle;

// The exception's message with a full stop appended when it is not empty and its last
// character comes after the full stop in character order.
QString ExceptionText(const QString& message);

// A modal box with a critical icon, the application title and an OK button.
void ShowException(const QString& message);

// Runs one of our event handlers, so that no exception unwinds through Qt's own frames: what
// escapes it is shown by the exception display, and the application goes on.
template <typename THandler> void RunHandler(THandler&& handler)
{
    try {
        std::forward<THandler>(handler)();
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Unknown exception"));
    }
}

// Runs the application's start-up and event loop as a handler: an exception that escapes is
// shown by the exception display while the application object still exists. Returns the entry
// point's exit code, which is 0 either way.
int RunApplication(const std::function<void()>& startUpAndRun);
