#include "OpenProg.h"

#include "ui_OpenProg.h"
#include "windowplacement.h"

#include <QCoreApplication>

namespace {

constexpr int FlushIntervalMs = 16;

} // namespace

TOpenProgress::TOpenProgress(QWidget* owner) : QWidget(owner, Qt::Tool), Ui_(std::make_unique<Ui::TOpenProgress>())
{
    Ui_->setupUi(this);
    UseFormFont(this);
    setFixedSize(size());
    // The main window keeps the keyboard: the arrow keys work straight after a load.
    setAttribute(Qt::WA_ShowWithoutActivating);
    CentreOnScreen(this);
    show();
    Flush();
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
    Ui_->Prog->setValue(position);
    if (SinceFlush_.elapsed() >= FlushIntervalMs)
        Flush();
}

void TOpenProgress::Flush()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    SinceFlush_.start();
}
