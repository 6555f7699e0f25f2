#pragma once

// The drawing as an image and as a picture file, shared by the viewer and tremalux-render.

#include "mistakes.h"
#include "renderer.h"
#include "viewerstate.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TCanvas;

// The canvas bitmap as an image that shares its pixels.
QImage CanvasImage(const TCanvas& canvas);

inline const QByteArray SvgFormat = QByteArrayLiteral("svg");

// The formats a picture can be written in: "svg" and every format Qt's image writer handles
// here ("png", "jpg", "bmp", ... and "webp" where its plugin is installed).
QList<QByteArray> PictureFormats();
// The format a file name's suffix asks for (lower case, "jpeg" for ".jpeg"), or an empty array
// when no writer handles it.
QByteArray PictureFormatOf(const std::string& path);

// How a picture is drawn besides its clustering: the marks; with Labels (one cluster number per
// point), those in place of the row's own; with StabilityColors (one per point, from
// StabilityColors), the points filled with those and the colour strip beneath the field; with
// MistakesAgainst, the run's mistakes against that reference marked over the field, after
// everything else on it. An image can be made larger (Scale: every pixel an N x N block) and
// carry a caption band beneath (Caption's lines, see captionband.h); an SVG carries the caption
// as text and is not scaled. With neither, the picture is the bitmap as it is.
struct TPictureOptions {
    TMarks Marks;
    std::span<const uint8_t> Labels{};
    std::span<const TColor> StabilityColors{};
    const TMistakeReference* MistakesAgainst = nullptr;
    std::span<const std::string> Caption{};
    int Scale = 1;
};

// Draws clustering index and writes it to path in format: the viewer's bitmap pixel for pixel,
// or SVG with one element per drawing operation. The file is written whole or not at all;
// returns the system's reason when it cannot be written, else "".
std::string WritePicture(TViewerState& state, int32_t index, const TPictureOptions& picture, const std::string& path,
                         const QByteArray& format);
// Every point's stability as its colour on the scale.
std::vector<TColor> StabilityColors(std::span<const double> stability);
// The colour bar of point stability on white, with the verdicts' limits marked.
QImage StabilityBarImage();

// An image already drawn, in an image format.
std::string WriteImage(const QImage& image, const std::string& path, const QByteArray& format);

inline constexpr int DefaultFrameDelayMs = 200;
inline constexpr int LastFrameHoldMs = 2000;
// GIF delays count hundredths of a second.
inline constexpr int FrameDelayStepMs = 10;

// How an animation is drawn besides its clusterings: the marks, each frame's delay (a multiple of
// FrameDelayStepMs), and optionally the cluster numbers to draw for a clustering in place of its
// own row (the viewer's matched colours), the points' fill colours (the viewer's colours by
// stability; the frames have no colour bar) and the reference whose mistakes are marked; each
// frame as N x N blocks (Scale), and with CaptionFor, each frame's caption beneath it (its text
// black on white, so that a frame keeps to few colours).
struct TAnimation {
    TMarks Marks;
    int DelayMs = DefaultFrameDelayMs;
    std::function<std::vector<uint8_t>(int32_t index)> RowFor;
    std::vector<TColor> PointColors;
    const TMistakeReference* MistakesAgainst = nullptr;
    std::function<std::vector<std::string>(int32_t index)> CaptionFor;
    int Scale = 1;
};

// Draws clusterings first to last (inclusive) as one looping GIF, each frame the bitmap that
// WritePicture writes as PNG, pixel for pixel; the last frame is held LastFrameHoldMs (or the
// delay, when longer). progress(done, total) is called before each frame and returns false to
// stop: then nothing is written and the result is empty. The file is written whole or not at
// all; returns the reason when it cannot be written, else "".
std::string WriteAnimation(TViewerState& state, int32_t first, int32_t last, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress = {});
// The same with the clusterings of indices, in that order (the last of them held).
std::string WriteAnimation(TViewerState& state, std::span<const int32_t> indices, const TAnimation& animation,
                           const std::string& path, const std::function<bool(int32_t, int32_t)>& progress = {});
