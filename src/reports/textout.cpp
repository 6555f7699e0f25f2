/*
 * Gathers text in a buffer and hands the writer full blocks of BlockSize bytes in order, with the
 * remainder handed on at Finish; once the writer returns false, all later text is dropped.
 */
#include "textout.h"

#include <utility>

TTextOut::TTextOut(TWriter writer) : Writer_(std::move(writer))
{
    Buffer_.reserve(BlockSize);
}

TTextOut& TTextOut::operator+=(std::string_view text)
{
    // With 65,536-byte blocks, 65,500 buffered bytes plus 100 new ones: 36 fill the block, which
    // goes out, and 64 stay.
    while (!Stopped_ && Buffer_.size() + text.size() > BlockSize) {
        const std::size_t room = BlockSize - Buffer_.size();
        Buffer_.append(text.substr(0, room));
        text.remove_prefix(room);
        Flush();
    }
    if (!Stopped_)
        Buffer_.append(text);
    return *this;
}

bool TTextOut::Finish()
{
    if (!Buffer_.empty())
        Flush();
    return !Stopped_;
}

void TTextOut::Flush()
{
    if (!Stopped_ && !Writer_(Buffer_))
        Stopped_ = true;
    Buffer_.clear();
}

std::string TextOf(const std::function<void(TTextOut&)>& make)
{
    std::string text;
    TTextOut out([&](std::string_view block) {
        text.append(block);
        return true;
    });
    make(out);
    (void)out.Finish();  // the string's writer never stops
    return text;
}
