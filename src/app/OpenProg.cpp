#include "OpenProg.h"

#include "ui_OpenProg.h"
#include "windowplacement.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

constexpr int FlushIntervalMs = 16;

}  // namespace

TOpenProgress::TOpenProgress(QWidget* owner) : QWidget(owner, Qt::Tool), Ui_(std::make_unique<Ui::TOpenProgress>())
{
    Ui_->setupUi(this);
    UseFormFont(this);
    setFixedSize(size());
    // The main window keeps the keyboard: the arrow keys work straight after a load.
    setAttribute(Qt::WA_ShowWithoutActivating);
    CenterOnScreen(this);
    show();
    Flush();
    // The bar is repainted at display rate by Flush, not on every position.
    Ui_->Prog->setUpdatesEnabled(false);
}

TOpenProgress::~TOpenProgress() = default;

QProgressBar* TOpenProgress::Prog() const
{
    return Ui_->Prog;
}

void TOpenProgress::SetMaximum(int maximum)
{
    Ui_->Prog->setMaximum(maximum);
}

void TOpenProgress::SetPosition(int position)
{
    // Setting a bar's value is costly (about 2 us); it is set when the drawn bar grows by a
    // pixel, and the window brought up to date at display rate.
    const int maximum = std::max(1, Ui_->Prog->maximum());
    const int64_t pixel = int64_t{position} * Ui_->Prog->width() / maximum;
    const bool due = SinceFlush_.elapsed() >= FlushIntervalMs;
    if (pixel != ShownPixel_ || due) {
        ShownPixel_ = pixel;
        Ui_->Prog->setValue(position);
    }
    if (due)
        Flush();
}

void TOpenProgress::Flush()
{
    const bool held = !Ui_->Prog->updatesEnabled();
    if (held) {
        Ui_->Prog->setUpdatesEnabled(true);
        Ui_->Prog->repaint();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (held)
        Ui_->Prog->setUpdatesEnabled(false);
    SinceFlush_.start();
}
