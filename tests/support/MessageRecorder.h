#pragma once

#include "app/MessageBox.h"

#include <QList>
#include <QStringList>

#include <functional>

// Catches what CMessageBox would put before the user while it lives: each text and its icon,
// in order. Each is answered with the first of `answers` still queued, else with `answer`;
// `onShow` runs as each is shown. The handler in force before comes back when it goes.
class CMessageRecorder {
public:
    explicit CMessageRecorder(int answer = CMessageBox::IdYes) {
        m_previous = CMessageBox::setHandler([this, answer](const QString& text, int icon, int) {
            messages << text;
            icons << icon;
            if (onShow)
                onShow();
            return answers.isEmpty() ? answer : answers.takeFirst();
        });
    }
    ~CMessageRecorder() { CMessageBox::setHandler(m_previous); }
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    void clear() {
        messages.clear();
        icons.clear();
    }

    QStringList messages;
    QList<int> icons;
    QList<int> answers;
    std::function<void()> onShow;

private:
    CMessageBox::Handler m_previous;
};
