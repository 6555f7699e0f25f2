#pragma once

// The page's files side by side: the clustering files it holds (its own and the batches made in
// it), compared against one reference as tremalux-render --compare compares them. Errors are
// results: nothing here throws to its caller.

#include "viewerstate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPageComparison {
public:
    // Forgets every file.
    void Clear();
    // Reads the clustering file at path as one more file, named name (its label is the name
    // without ".bin"); false with Text() set to the reader's message.
    [[nodiscard]] bool Add(const std::string& path, const std::string& name);
    // Compares the files that hold the points of file anchor (from 0) against the truth (one
    // label a line, named truthName; an empty text for the best run of them all). True with
    // Text() the comparison as JSON and Chart() its chart as SVG, as --compare writes them; false
    // with Text() the reason. Left() names the files left out for holding other points.
    [[nodiscard]] bool Compare(int32_t anchor, const std::string& truth, const std::string& truthName);

    const std::string& Text() const { return Text_; }
    const std::string& Chart() const { return Chart_; }
    // The names of the files left out, one a line.
    const std::string& Left() const { return Left_; }

private:
    struct TFile {
        std::string Name;
        std::unique_ptr<TViewerState> State;
    };
    std::vector<TFile> Files_;
    std::string Text_;
    std::string Chart_;
    std::string Left_;
};
