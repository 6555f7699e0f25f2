#include "gzip.h"

#include <array>
#include <cstdint>

namespace {

constexpr int CompressionLevel = 9;
// qCompress puts the length before a zlib stream (RFC 1950): a 2-byte header, the deflate data,
// the 4-byte Adler-32.
constexpr int QtLengthBytes = 4;
constexpr int ZlibHeaderBytes = 2;
constexpr int ZlibTrailerBytes = 4;
// qCompress of nothing is the length alone, no stream: deflate's own nothing is one empty final
// block of fixed codes.
constexpr std::array<char, 2> EmptyDeflate{0x03, 0x00};
constexpr std::array<uint8_t, 10> GzipHeader{0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 2, 0xff};  // deflate, best, OS unknown

uint32_t Crc32(const QByteArray& bytes)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < entries.size(); ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void AppendLittleEndian(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray Gzip(const QByteArray& bytes)
{
    QByteArray out(reinterpret_cast<const char*>(GzipHeader.data()), GzipHeader.size());
    if (bytes.isEmpty()) {
        out.append(EmptyDeflate.data(), EmptyDeflate.size());
    } else {
        const QByteArray zlib = qCompress(bytes, CompressionLevel);
        out.append(zlib.constData() + QtLengthBytes + ZlibHeaderBytes,
                   zlib.size() - QtLengthBytes - ZlibHeaderBytes - ZlibTrailerBytes);
    }
    AppendLittleEndian(out, Crc32(bytes));
    AppendLittleEndian(out, static_cast<uint32_t>(bytes.size()));  // the length modulo 2^32
    return out;
}
