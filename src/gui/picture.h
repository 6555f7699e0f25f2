#pragma once

// The drawing as an image and as a picture file, shared by the viewer and tremalux-render.

#include "frame.h"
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
// Whether a file name's suffix names a picture, one that can be written here or not (".gif",
// ".tiff", ".png", ...): what a text is never written under.
bool NamesAPicture(const std::string& path);

// How a picture is shown beyond its frame: an image made larger (Scale: every pixel an N x N
// block) and a caption band beneath (Caption's lines, see captionband.h); an SVG carries the
// caption as text and is not scaled. With neither, the picture is the frame as it is.
struct TPictureLook {
    std::span<const std::string> Caption{};
    int Scale = 1;
};

// Draws clustering index as request asks (see DrawFrame) and writes it to path in format: the
// frame's bitmap pixel for pixel, or SVG with one element per drawing operation, as look asks.
// The file is written whole or not at all; returns the system's reason when it cannot be
// written, else "".
[[nodiscard]] std::string WritePicture(TViewerState& state, int32_t index, const TFrameRequest& request,
                                       const std::string& path, const QByteArray& format,
                                       const TPictureLook& look = {});
// A frame's bitmap as an image of its own.
QImage FrameImage(const TFrameBitmap& bitmap);
// Every point's stability as its colour on the scale.
std::vector<TColor> StabilityColors(std::span<const double> stability);
// The colour bar of point stability on white, with the verdicts' limits marked.
QImage StabilityBarImage();

// An image already drawn, in an image format.
[[nodiscard]] std::string WriteImage(const QImage& image, const std::string& path, const QByteArray& format);

inline constexpr int DefaultFrameDelayMs = 200;
inline constexpr int LastFrameHoldMs = 2000;
// GIF delays count hundredths of a second.
inline constexpr int FrameDelayStepMs = 10;

// How an animation is drawn: every frame as Frame asks (its colour bar aside: the frames have
// none), each shown DelayMs (a multiple of FrameDelayStepMs); each frame as N x N blocks
// (Scale), and with CaptionFor, each frame's caption beneath it (its text black on white, so that
// a frame keeps to few colours).
struct TAnimation {
    TFrameRequest Frame;
    int DelayMs = DefaultFrameDelayMs;
    std::function<std::vector<std::string>(int32_t index)> CaptionFor;
    int Scale = 1;
};

// Draws clusterings first to last (inclusive) as one looping GIF, each frame the bitmap that
// WritePicture writes as PNG, pixel for pixel, where a GIF frame holds its colours (256): a frame
// with the points in their stability colours that has more (the scale's 256 and the clusters')
// takes the stability colours on a coarser scale, 128 steps, or 64, ..., the finest that fits,
// each point in the middle colour of its step, so every point still shows its stability and the
// save never fails for it. The last frame is held LastFrameHoldMs (or the
// delay, when longer). progress(done, total) is called before each frame and returns false to
// stop: then nothing is written and the result is empty. The file is written whole or not at
// all; returns the reason when it cannot be written, else "".
[[nodiscard]] std::string WriteAnimation(TViewerState& state, int32_t first, int32_t last, const TAnimation& animation,
                                         const std::string& path,
                                         const std::function<bool(int32_t, int32_t)>& progress = {});
// The same with the clusterings of indices, in that order (the last of them held).
[[nodiscard]] std::string WriteAnimation(TViewerState& state, std::span<const int32_t> indices,
                                         const TAnimation& animation, const std::string& path,
                                         const std::function<bool(int32_t, int32_t)>& progress = {});
