#pragma once

// The demonstration as one self-contained web page: the viewer's drawing and measures compiled to
// WebAssembly, the page's script and styles, and the clustering files, all inline; it makes no
// network request and works opened from a file.

#include "palette.h"
#include "renderer.h"

#include <cstdint>
#include <string>
#include <vector>

struct TWebPageFile {
    std::string Name;            // as the page shows it
    std::vector<uint8_t> Bytes;  // the clustering file as it is
    std::string Truth;           // a labels file's text, or empty
};

// What the page opens with: its files (the first shown first; none for an empty page) and the
// switches as the viewer had them.
struct TWebPage {
    std::vector<TWebPageFile> Files;
    TMarks Marks;
    bool Mistakes = false;
    bool MatchColors = false;
    bool ColorByStability = false;
    bool Caption = false;
    TPaletteKind Palette = TPaletteKind::Standard;
    int32_t Current = 0;  // the run shown first, counted from 0
};

// Labels as a labels file holds them, one a line: the names where given, else the numbers.
std::string TruthText(const std::vector<uint8_t>& labels, const std::vector<int64_t>& names);

// The page's text.
std::string WebPageHtml(const TWebPage& page);
// Writes the page to path whole or not at all; returns the system's reason when it cannot be
// written, else "".
[[nodiscard]] std::string WriteWebPage(const TWebPage& page, const std::string& path);
