#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QProgressBar;
namespace Ui {
class TOpenProgress;
}

// The small tool window that shows how far a load has got.
class TOpenProgress : public QWidget {
    Q_OBJECT

public:
    // Shows itself at once, centered on the screen.
    explicit TOpenProgress(QWidget* owner);
    ~TOpenProgress() override;

    QProgressBar* Prog() const;
    void SetMaximum(int maximum);
    // Moves the bar. The load does not return to the event loop, so the window is brought up
    // to date here, at display rate, without handling user input.
    void SetPosition(int position);

private:
    void Flush();

    std::unique_ptr<Ui::TOpenProgress> Ui_;
    QElapsedTimer SinceFlush_;
    int64_t ShownPixel_ = -1;
};
