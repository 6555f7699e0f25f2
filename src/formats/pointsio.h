#pragma once

// Reading points from text and writing clustering files.

#include "field.h"
#include "points.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

// What the coordinates of a points file are: data, any finite numbers, to be fitted into the
// field; or pixels of the field as they are, so each must be one the clustering file can hold (a
// 32-bit float the viewer accepts, see CoordinateToPixel).
enum class TCoordinates { Data, Pixels };

// One point per line, "x,y": the two numbers separated by a comma, semicolon, tab or spaces.
// Empty lines and lines starting with '#' are skipped, and so is a first line that does not start
// with a number (a header). Returns false with error set to "line N: ..." on a bad line or on the
// line of a point beyond maxPoints.
[[nodiscard]] bool ParsePoints(std::istream& in, std::vector<TPointF>& points, std::string& error,
                               TCoordinates coordinates = TCoordinates::Data, std::size_t maxPoints = SIZE_MAX);

// Would the viewer take this pixel coordinate once the file stores it as a 32-bit float?
bool HoldsAsPixel(double value);

// A ground truth: one integer label per line for the points in file order. Empty lines and lines
// starting with '#' are skipped. The labels become cluster numbers: as they are when all lie in
// 0 to 255, else renumbered from 0 in order of first appearance; more than 256 distinct labels
// cannot be cluster numbers. names, when given, receives the file's label of each cluster number
// (names[c] for number c) when they were renumbered, and is left empty when the labels are the
// numbers. Returns false with error set to "line N: ..." on a bad line, a label too many, or too
// few labels (the line after the last).
[[nodiscard]] bool ParseLabels(std::istream& in, std::size_t count, std::vector<uint8_t>& labels, std::string& error,
                               std::vector<int64_t>* names = nullptr);

// A partition file of the clustering benchmark sets (".pa"): an optional header ending in a line
// of dashes, then one label per line for the points in order, clusters counted from 1. Label L
// becomes L - 1, then as ParseLabels has it; errors as ParseLabels gives them, every one with its
// line, and a label below 1 refused.
[[nodiscard]] bool ParsePartition(std::istream& in, std::size_t count, std::vector<uint8_t>& labels,
                                  std::string& error);

// The cluster numbers of one clustering's integer labels: the labels themselves when all lie in
// 0 to 255, else numbers from 0 in order of first appearance. Returns the index of the label that
// would be the 257th distinct one, or labels.size() when every label has its number.
std::size_t ClusterNumbersOfLabels(std::span<const int64_t> labels, std::vector<uint8_t>& numbers);

// The points as the file will store them: fitted into the field when asked, then as 32-bit floats,
// so that the runs are measured on what the viewer will draw.
std::vector<TPointF> FieldPoints(std::vector<TPointF> points, bool fit);

// Writes the clustering file (binlayout.h): N, the points as 32-bit floats, M, the rows. Needs
// N <= MaxPoints, M <= MaxClusterings and every row of N bytes. The file is written whole or not at all
// (see TAtomicFile); returns the system's reason when it cannot be written, else "".
[[nodiscard]] std::string WriteBinFile(const std::string& path, const std::vector<TPointF>& points,
                                       const std::vector<std::vector<uint8_t>>& rows);
// The same file's bytes.
std::vector<uint8_t> BinFileBytes(const std::vector<TPointF>& points, const std::vector<std::vector<uint8_t>>& rows);
