#pragma once

#include "viewerstate.h"

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view CanNotReadMessage = "Can not read bin file.";
inline constexpr std::string_view CannotReadMessage = "Cannot read bin file.";
inline constexpr std::string_view OpeningCaptionPrefix = "Opening  ";

// What the reader needs from the window that owns it: a progress window that lives for the
// duration of one load, a message box, and the blanking of the drawing.
class TLoadHost {
public:
    virtual ~TLoadHost() = default;
    // Creates the progress window and shows it.
    virtual void CreateProgress() = 0;
    virtual void SetProgressCaption(const std::string& caption) = 0;
    virtual void SetProgressMaximum(int32_t maximum) = 0;
    virtual void SetProgressPosition(int32_t position) = 0;
    // Closes and destroys the progress window.
    virtual void CloseProgress() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void ClearGraph() = 0;
};

// A load without windows: no progress shown, the reader's message kept for the caller to report.
class TQuietLoadHost : public TLoadHost {
public:
    std::string Message;

    void CreateProgress() override {}
    void SetProgressCaption(const std::string&) override {}
    void SetProgressMaximum(int32_t) override {}
    void SetProgressPosition(int32_t) override {}
    void CloseProgress() override {}
    void ShowMessage(const std::string& text) override { Message = text; }
    void ClearGraph() override {}
};

enum class TLoadOutcome { Loaded, Unreadable, TooManyClusterings };

// How a load ended and, when it failed, why and where: "ends at byte 1234, inside the row of
// clustering 17", "point 12 has a coordinate that is not a number", "N = 4001 is above 4000".
// Points and clusterings are counted from 1. The viewer shows only its own two messages; the
// tools add the reason.
struct [[nodiscard]] TLoadResult {
    TLoadOutcome Outcome = TLoadOutcome::Loaded;
    std::string Reason;
};

// Reads the clustering file fileName into state, replacing what was loaded.
// Returns false when the data set was loaded, true when the load failed; a failure has
// been reported through host and leaves state without clusterings.
// The file's layout: see binlayout.h.
[[nodiscard]] bool LoadBinFile(TViewerState& state, TLoadHost& host, const std::string& fileName);
// The same load, telling how it ended.
TLoadResult LoadBinFileFor(TViewerState& state, TLoadHost& host, const std::string& fileName);

// Converts one file coordinate to a drawing coordinate: truncation toward zero, then the low
// 16 bits as a signed value. Fails for a value that is not finite or whose truncation does not
// fit a signed 64-bit integer.
[[nodiscard]] bool CoordinateToPixel(float value, int16_t& pixel);
