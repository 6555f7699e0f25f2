#pragma once

// Helpers for tests that drive the windows.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

// The action runs on the next modal window to appear while the caller's own modal loop runs.
inline void WhenModal(std::function<void(QWidget*)> action)
{
    auto* poll = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && waited->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (modal)
            action(modal);
    });
    poll->start(5);
}

// A window's part by its object name; the test stops when there is none.
template <typename T> T* Part(const QWidget& window, const char* name)
{
    T* part = window.findChild<T*>(QString::fromLatin1(name));
    if (!part)
        qFatal("no part %s", name);
    return part;
}
