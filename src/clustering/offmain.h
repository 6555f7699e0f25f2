#pragma once

// Two rows over the same points mostly agree: nearly every point of a cluster i of the first row
// lies in one cluster of the second, its main partner. Counting only the points that lie
// elsewhere ("off the main") gives the whole contingency table when the first row's cluster
// sizes are known: a main cell holds the cluster's size less its points off the main. Which
// partner is taken as main changes only the cost, never a count.
//
// The scan needs the first row's numbers below OffMainNumbers (the usual case: files number
// their clusters from 0); it is made with AVX2 where the processor has it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int OffMainNumbers = 32;
using TMainNumbers = std::array<uint8_t, OffMainNumbers>;
using TOffCells = std::array<uint16_t, OffMainNumbers * OffMainNumbers>;

// For every number i of a, the number of b that most of a sample of the points of i hold (the
// one that got there first among equals); 0 for a number the sample does not meet. Both rows' numbers must be
// below OffMainNumbers.
// With sampledOff, also how many of the sampled points lie off the guessed main, and with sampled
// how many were sampled.
TMainNumbers GuessMainNumbers(std::span<const uint8_t> a, std::span<const uint8_t> b, std::size_t* sampled = nullptr,
                              std::size_t* sampledOff = nullptr);

// Finds every point j with b[j] != main[a[j]] and returns how many there are; with cells,
// counts each in cells[a[j] * OffMainNumbers + b[j]]; with points (room for a.size() entries),
// writes each such j there in increasing order. a's numbers must be below OffMainNumbers, and so must b's.
std::size_t CountOffMain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                         TOffCells* cells, uint16_t* points = nullptr);
// The same one point at a time, without vector instructions.
std::size_t CountOffMainPlain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                              TOffCells* cells, uint16_t* points = nullptr);

// Moves the word of every point j off the main from the sum of its main partner to the sum of its
// own number in b: sums[main[a[j]]] -= words[j] and sums[b[j]] += words[j], modulo 2^64, and the
// same by one in counts when given. Sums that held a's sums taken by main partner then hold b's,
// exactly. Returns how many points moved. Both rows' numbers must be below OffMainNumbers; sums
// and counts have OffMainNumbers entries.
std::size_t MoveOffMain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                        const uint64_t* words, uint64_t* sums, int32_t* counts);
// The same one point at a time, without vector instructions.
std::size_t MoveOffMainPlain(std::span<const uint8_t> a, std::span<const uint8_t> b, const TMainNumbers& main,
                             const uint64_t* words, uint64_t* sums, int32_t* counts);
