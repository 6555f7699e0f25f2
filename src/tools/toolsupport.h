#pragma once

// What the command-line tools do alike: options and usage errors in the GNU convention, exit
// codes, progress on a terminal, and the viewer's messages with the reason behind them.

#include "binfile.h"
#include "kmeans.h"
#include "points.h"
#include "summary.h"

#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int ExitOk = 0;
inline constexpr int ExitUsage = 1;
inline constexpr int ExitInput = 2;  // a file the viewer rejects, or bad input
inline constexpr int ExitWrite = 3;

class TToolCommandLine {
public:
    // usage: the lines after "usage: " (several forms, one per line, each starting with the name);
    // description and epilogue frame the generated option list.
    TToolCommandLine(const char* name, const char* usage, const char* description, const char* epilogue);

    void Add(const QCommandLineOption& option) { Parser_.addOption(option); }
    void AddPositional(const char* name, const char* description) { Parser_.addPositionalArgument(name, description); }
    // Parses argv; answers --help and --version and exits; a usage error exits with 1.
    void Process(int argc, char* argv[]);

    bool IsSet(const char* option) const { return Parser_.isSet(QString::fromLatin1(option)); }
    std::string Text(const char* option) const;
    // Every value of an option given more than once, in the order given.
    std::vector<std::string> Texts(const char* option) const;
    std::vector<std::string> Positionals() const;
    // The one file named on the command line; a usage error when there is none or more than one.
    std::string OnlyFile(const std::string& what) const;
    // The option's value as a whole number from low to high; a usage error otherwise. what names
    // the value in the messages ("the number of runs must be from 1 to 40000, not 40001").
    long Number(const char* option, const std::string& what, long low, long high) const;
    // The option's value as a number from low to high, fractions allowed ("0.5", "2e1"); a usage
    // error otherwise.
    double Decimal(const char* option, const std::string& what, double low, double high) const;
    // The option's value, a file name: a usage error when the option is given with an empty one
    // ("--truth="); empty when the option is not given.
    std::string FileName(const char* option) const;

    // A usage error when output and other name one file (see SameFile): "the clustering file and
    // -o name the same file 'in.bin'".
    void RefuseSameFile(const std::string& output, const char* outputName, const std::string& other,
                        const char* otherName) const;

    [[noreturn]] void UsageError(const std::string& message) const;
    [[noreturn]] void Fail(int code, const std::string& message) const;
    const std::string& Name() const { return Name_; }

private:
    QString HelpText() const;

    std::string Name_;
    std::string Usage_;
    std::string Epilogue_;
    QCommandLineParser Parser_;
};

// True when the two paths name one file: the same device and inode when both exist, else the
// same place once the links at their ends are followed (as a write would, see WriteTarget) and
// the paths made absolute and plain.
bool SameFile(const std::string& a, const std::string& b);

// Keeps Qt's own warnings (platform plugins, standard paths) off standard error.
void SilenceQtMessages();

// True when standard error is a terminal: progress is shown only then.
bool Interactive();
// One line on a terminal, "<what> [#####     ] <done> / <total>", done counting the steps
// finished: redrawn at most every 100 ms, but always at 0 and at the total; at the total it is
// drawn, then cleared, so that what follows starts on a clean line.
void ShowProgress(const char* what, int64_t done, int64_t total);
// Clears the progress line if one is shown; called before anything else is written.
void EndProgress();

// A load host for tools: no windows; progress on a terminal for large files; the message kept.
class TToolLoadHost : public TLoadHost {
public:
    std::string Message;

    void CreateProgress() override {}
    void SetProgressCaption(const std::string&) override {}
    void SetProgressMaximum(int32_t maximum) override { Maximum_ = maximum; }
    void SetProgressPosition(int32_t position) override;
    // The file is loaded: a large file's progress shows its total and is cleared.
    void Finish();
    void CloseProgress() override {}
    void ShowMessage(const std::string& text) override { Message = text; }
    void ClearGraph() override {}

private:
    static constexpr int32_t LargeLoad = 1000;  // clusterings from which a load shows progress
    int32_t Maximum_ = 0;
};

// Reads a ground-truth labels file for count points; a file that cannot be read or has a bad line
// exits with 2, naming the line.
TReference ReadTruthOrExit(const TToolCommandLine& tool, const std::string& path, int count);

// --reference-run N, counted from 1, when given; a run the file does not hold is a usage error.
std::optional<TRun> ReferenceRunOption(const TToolCommandLine& tool);
void RefuseMissingRun(const TToolCommandLine& tool, TRun run, const TViewerState& state);

// Loads a clustering file as the viewer does; a file the viewer rejects gets the viewer's own
// message, then a line with the reason, and the tool exits with 2.
void LoadOrExit(const TToolCommandLine& tool, TViewerState& state, const std::string& path);

// How the tools that make clustering files from runs (tremalux-kmeans, tremalux-pack) place the
// points and order and number the runs: --fit | --no-fit, --align best|none, --sort sse.
struct TRunsOutput {
    bool Fit = true;
    bool Align = true;
    bool SortBySse = false;
};
// Adds the options; alignNone says what --align none keeps.
void AddRunsOutputOptions(TToolCommandLine& tool, const char* alignNone);
// The options as given; a usage error for a bad value or --fit with --no-fit.
TRunsOutput ParseRunsOutputOptions(const TToolCommandLine& tool);

// The points as the file will store them: fitted into the field when asked, then as 32-bit floats,
// so that the runs are measured on what the viewer will draw.
std::vector<TPointF> FieldPoints(std::vector<TPointF> points, bool fit);

// The points as the written file's reader will draw them: each 32-bit float truncated toward zero,
// its low 16 bits kept; exits with 2 naming a point the viewer could not draw.
std::vector<TGraphPoint> DrawnPointsOrExit(const TToolCommandLine& tool, const std::vector<TPointF>& points);

// With the SSE of the drawn points (ClusteringSse, as the summary has it): aligns the rows to the
// best run (BestRun) when asked, orders them by SSE, best first and ties in their order, when
// asked, and writes the clustering file; exits with 3 when it cannot.
void WriteRunsOrExit(const TToolCommandLine& tool, const std::string& path, const std::vector<TPointF>& points,
                     std::vector<std::vector<uint8_t>>& rows, const TRunsOutput& output);
