#pragma once

// Driving modal windows from a test: the action runs on the next modal window to appear while
// the caller's own modal loop runs.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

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
