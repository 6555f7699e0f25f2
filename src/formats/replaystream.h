#pragma once

// A stream that gives back the bytes already taken from another one, then the rest of it: what a
// reader looks at to tell a file's kind is read only once, so that a pipe works as a file does.

#include <array>
#include <istream>
#include <streambuf>
#include <string>

class TReplayBuffer : public std::streambuf {
public:
    // taken: the bytes read from rest's start; rest must outlive this buffer.
    TReplayBuffer(std::string taken, std::streambuf& rest);

protected:
    int_type underflow() override;

private:
    static constexpr std::size_t ChunkSize = 1 << 16;

    std::string Taken_;
    std::streambuf& Rest_;
    std::array<char, ChunkSize> Chunk_{};
};

// Up to count bytes from in's start, as many as there are.
std::string TakeStart(std::istream& in, std::size_t count);

// in read from its start, the first bytes (Start) taken once to look at them.
class TSniffedStream {
public:
    TSniffedStream(std::istream& in, std::size_t count);

    const std::string& Start() const { return Start_; }
    std::istream& Stream() { return Stream_; }

private:
    std::string Start_;
    TReplayBuffer Buffer_;
    std::istream Stream_;
};
