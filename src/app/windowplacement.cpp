/*
 * Gives widgets the forms' font and keeps top-level windows inside their screen's available area,
 * frame included, and saves and restores their geometry in QSettings. FitInArea does the fitting:
 * it shrinks the window to the room left after its frame, never below its minimum, then centres
 * and clamps it. CenterOnScreen fits at once, using a usual frame until the window manager has
 * drawn one, then fits again after a short delay; KeepOnScreen only fits after the delay and
 * leaves a window that already fits where it is.
 */
#include "windowplacement.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int FormFontPixelSize = 11;
// Allowed for a frame the window manager has not drawn yet.
const QMargins UsualFrame(4, 30, 4, 4);
// When the window manager has framed a window just shown.
constexpr int FramedAfterMs = 300;

QMargins FrameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // Before framing, frameGeometry equals geometry, so the margins are null and the usual frame
    // is assumed.
    return frame.isNull() ? UsualFrame : frame;
}

void FitInArea(QWidget* window, bool moveAlways = true)
{
    // Without any screen the window is left as it is.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = FrameOf(window);
    const QSize room = area.size().shrunkBy(frame);
    // For example, an area of 1920x1080 with the usual frame leaves room for 1912x1046, so a
    // 1000x1200 window becomes 1000x1046 unless its minimum is larger.
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (!moveAlways && size == window->size() && area.contains(window->frameGeometry()))
        return;
    if (size != window->size())
        window->resize(size);
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(area.center());
    // Where it cannot fit, the title bar stays on the screen.
    outer.moveTop(std::max(area.top(), std::min(outer.top(), area.bottom() - outer.height() + 1)));
    outer.moveLeft(std::max(area.left(), std::min(outer.left(), area.right() - outer.width() + 1)));
    window->move(outer.topLeft());
}

}  // namespace

void SetFontPixelSize(QWidget* widget, int pixelSize)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

void UseFormFont(QWidget* widget)
{
    QFont font = widget->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(FormFontPixelSize);
    widget->setFont(font);
}

void CenterOnScreen(QWidget* window)
{
    FitInArea(window);
    // The timer is tied to the window and checks the QPointer, so a window destroyed or hidden in
    // the meantime is left alone.
    QTimer::singleShot(FramedAfterMs, window, [target = QPointer<QWidget>(window)] {
        if (target && target->isVisible())
            FitInArea(target);
    });
}

void KeepOnScreen(QWidget* window)
{
    QTimer::singleShot(FramedAfterMs, window, [target = QPointer<QWidget>(window)] {
        if (target && target->isVisible())
            FitInArea(target, false);
    });
}

void SaveWindowPlace(const QWidget* window, const QString& key)
{
    QSettings().setValue(key, window->saveGeometry());
}

bool RestoreWindowPlace(QWidget* window, const QString& key)
{
    const QByteArray place = QSettings().value(key).toByteArray();
    // A missing setting gives an empty array and false without calling restoreGeometry.
    return !place.isEmpty() && window->restoreGeometry(place);
}
