#pragma once

// Text made in pieces and handed on in blocks as it grows, so that a long report is never held
// whole: the pieces gather in a buffer of BlockSize bytes, and each full buffer goes to the
// writer, in order.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TTextOut {
public:
    static constexpr std::size_t BlockSize = std::size_t{1} << 16;

    // Gets each block in order; returns false to stop, after which the rest is dropped.
    using TWriter = std::function<bool(std::string_view block)>;

    explicit TTextOut(TWriter writer);
    TTextOut(const TTextOut&) = delete;
    TTextOut& operator=(const TTextOut&) = delete;

    TTextOut& operator+=(std::string_view text);
    // Hands on what the buffer holds; false when the writer has stopped.
    [[nodiscard]] bool Finish();

private:
    void Flush();

    TWriter Writer_;
    std::string Buffer_;
    bool Stopped_ = false;
};

// The whole text as one string: what make writes into its TTextOut.
std::string TextOf(const std::function<void(TTextOut&)>& make);
