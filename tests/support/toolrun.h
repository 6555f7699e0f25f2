#pragma once

// Running the command-line tools as a user would, and the files they are given and give back.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The tools under test, as built (paths given by the build).
inline const QString Render = QStringLiteral(TREMALUX_RENDER);
inline const QString KMeans = QStringLiteral(TREMALUX_KMEANS);
inline const QString Align = QStringLiteral(TREMALUX_ALIGN);
inline const QString Pack = QStringLiteral(TREMALUX_PACK);

struct TProcessRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

// Runs program to its end (two minutes at most) with standard input closed.
TProcessRun Run(const QString& program, const QStringList& arguments);

// A program run with its standard output and error on a terminal of its own: all it wrote there.
struct TTerminalRun {
    int Exit = -1;
    QByteArray Transcript;
};

TTerminalRun RunOnTerminal(const QString& program, const QStringList& arguments);

// The lines a terminal shows after the transcript: a carriage return goes back to the start of
// the line, a newline to the next; trailing spaces and empty lines at the end dropped.
QStringList Screen(const QByteArray& transcript);

QByteArray Contents(const QString& path);
QByteArray Bytes(const std::vector<uint8_t>& bytes);
QByteArray Npy(const std::string& descr, const std::vector<std::vector<double>>& rows, bool fortran = false);
// The clustering file that points (whole numbers, stored as they are) and rows should give.
QByteArray PackedFile(const std::vector<std::pair<float, float>>& points, const QList<QByteArray>& rows);
QByteArray Row(std::initializer_list<int> labels);
