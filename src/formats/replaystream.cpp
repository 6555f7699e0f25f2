/*
 * TReplayBuffer first serves the taken bytes from its own string as the get area. When those run
 * out, underflow refills it from the wrapped streambuf in chunks of ChunkSize. TSniffedStream
 * builds its members in declaration order: TakeStart fills Start_, Buffer_ replays Start_, and
 * Stream_ reads through Buffer_.
 */
#include "replaystream.h"

TReplayBuffer::TReplayBuffer(std::string taken, std::streambuf& rest) : Taken_(std::move(taken)), Rest_(rest)
{
    setg(Taken_.data(), Taken_.data(), Taken_.data() + Taken_.size());
}

TReplayBuffer::int_type TReplayBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const std::streamsize got = Rest_.sgetn(Chunk_.data(), static_cast<std::streamsize>(Chunk_.size()));
    // A short or empty read from rest ends the stream here.
    if (got <= 0)
        return traits_type::eof();
    setg(Chunk_.data(), Chunk_.data(), Chunk_.data() + got);
    return traits_type::to_int_type(*gptr());
}

std::string TakeStart(std::istream& in, std::size_t count)
{
    std::string start(count, '\0');
    in.read(start.data(), static_cast<std::streamsize>(count));
    start.resize(static_cast<std::size_t>(in.gcount()));
    return start;
}

TSniffedStream::TSniffedStream(std::istream& in, std::size_t count)
    : Start_(TakeStart(in, count)),
      Buffer_(Start_, *in.rdbuf()),
      Stream_(&Buffer_)
{
}
