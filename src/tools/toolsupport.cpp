#include "toolsupport.h"

#include "pointsio.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <unistd.h>

TToolCommandLine::TToolCommandLine(const char* name, const char* usage, const char* description,
                                   const char* epilogue)
    : Name_(name), Usage_(usage), Epilogue_(epilogue)
{
    Parser_.setApplicationDescription(QString::fromUtf8(description));
    Parser_.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and exits.")});
    Parser_.addOption({QStringLiteral("version"), QStringLiteral("Shows the version and exits.")});
}

QString TToolCommandLine::HelpText() const
{
    // The generated text starts with a usage line of its own; ours has every form.
    QString generated = Parser_.helpText();
    generated = generated.mid(generated.indexOf(u'\n') + 1);
    return QStringLiteral("usage: ") + QString::fromUtf8(Usage_) + QStringLiteral("\n\n") + generated +
           QStringLiteral("\n") + QString::fromUtf8(Epilogue_);
}

void TToolCommandLine::Process(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!Parser_.parse(arguments)) {
        QString error = Parser_.errorText();
        if (error.endsWith(u'.'))
            error.chop(1);
        UsageError(error.toStdString());
    }
    if (IsSet("help")) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        std::exit(ExitOk);
    }
    if (IsSet("version")) {
        std::printf("%s %s\n", Name_.c_str(), TREMALUX_VERSION);
        std::exit(ExitOk);
    }
}

std::string TToolCommandLine::Text(const char* option) const
{
    return Parser_.value(QString::fromLatin1(option)).toLocal8Bit().toStdString();
}

std::vector<std::string> TToolCommandLine::Positionals() const
{
    std::vector<std::string> out;
    for (const QString& argument : Parser_.positionalArguments())
        out.push_back(argument.toLocal8Bit().toStdString());
    return out;
}

std::string TToolCommandLine::OnlyFile(const std::string& what) const
{
    const std::vector<std::string> files = Positionals();
    if (files.empty())
        UsageError("no " + what + " given");
    if (files.size() > 1)
        UsageError("more than one " + what + " given");
    return files[0];
}

long TToolCommandLine::Number(const char* option, const std::string& what, long low, long high) const
{
    const std::string text = Text(option);
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0)
        UsageError("bad " + what + " '" + text + "'");
    if (value < low || value > high)
        UsageError(what + " must be from " + std::to_string(low) + " to " + std::to_string(high) + ", not " + text);
    return static_cast<long>(value);
}

void TToolCommandLine::UsageError(const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", Name_.c_str(), message.c_str(), Name_.c_str());
    std::exit(ExitUsage);
}

void TToolCommandLine::Fail(int code, const std::string& message) const
{
    std::fprintf(stderr, "%s: %s\n", Name_.c_str(), message.c_str());
    std::exit(code);
}

void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

bool Interactive()
{
    static const bool interactive = ::isatty(STDERR_FILENO) == 1;
    return interactive;
}

void ShowProgress(const char* what, int64_t done, int64_t total)
{
    if (Interactive() && (done % 256 == 0 || done + 1 == total))
        std::fprintf(stderr, "\r%s %lld / %lld%s", what, static_cast<long long>(done + 1),
                     static_cast<long long>(total), done + 1 == total ? "\n" : "");
}

void TToolLoadHost::SetProgressPosition(int32_t position)
{
    if (Maximum_ >= 1000)
        ShowProgress("loading", position, Maximum_);
}

void LoadOrExit(const TToolCommandLine& tool, TViewerState& state, const std::string& path)
{
    TToolLoadHost host;
    const TLoadResult result = LoadBinFileFor(state, host, path);
    if (result.Outcome == TLoadOutcome::Loaded)
        return;
    std::fprintf(stderr, "%s: %s: %s\n%s: %s: %s\n", tool.Name().c_str(), path.c_str(), host.Message.c_str(),
                 tool.Name().c_str(), path.c_str(), result.Reason.c_str());
    std::exit(ExitInput);
}

TReference ReadTruthOrExit(const TToolCommandLine& tool, const std::string& path, int count)
{
    std::ifstream in(path);
    if (!in)
        tool.Fail(ExitInput, "cannot read " + path + ": " + std::strerror(errno));
    TReference truth;
    truth.Kind = TReference::Truth;
    std::string error;
    if (!ParseLabels(in, static_cast<std::size_t>(count), truth.Labels, error, &truth.Names))
        tool.Fail(ExitInput, path + ": " + error);
    return truth;
}
