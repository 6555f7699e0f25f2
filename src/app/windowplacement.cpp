#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

constexpr int FormFontPixelSize = 11;

} // namespace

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
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - window->rect().center());
}

void SaveWindowPlace(const QWidget* window, const QString& key)
{
    QSettings().setValue(key, window->saveGeometry());
}

bool RestoreWindowPlace(QWidget* window, const QString& key)
{
    const QByteArray place = QSettings().value(key).toByteArray();
    return !place.isEmpty() && window->restoreGeometry(place);
}
