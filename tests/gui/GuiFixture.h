#pragma once

// What the desktop program's tests share: a settings file and program directory of their
// own, message boxes answered and recorded, and a groups file to start from.
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/AppPaths.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

struct CGuiUnit {
    QString alias, host, community, password = {};
};

// Writes the groups file of the program directory: the groups, then the host history.
inline bool WriteGroupsFile(const QList<QPair<QString, QList<CGuiUnit>>>& groups,
                            const QList<QPair<QString, QString>>& history = {}) {
    QByteArray text = "[ZivavUzoz]\r\n";
    for (const auto& g : groups) {
        text += "[Group]\r\nGroupname=" + g.first.toUtf8() + "\r\n";
        for (const CGuiUnit& u : g.second)
            text += "Alias=" + u.alias.toUtf8() + "\r\nHost=" + u.host.toUtf8() +
                    "\r\nCommunity=" + u.community.toUtf8() +
                    "\r\nPortmaster=" + u.password.toUtf8() + "\r\n";
        text += "\r\n";
    }
    text += "[EndZivavUzoz]\r\n\r\n[DropDown]\r\n";
    for (const auto& h : history)
        text += "Host=" + h.first.toUtf8() + "\r\nCommunity=" + h.second.toUtf8() + "\r\n";
    return WriteFile(ConfigFilePath(), text);
}

// Answers every modal dialog of class T that opens while it lives.
template <typename T> class CDialogAnswerer {
public:
    explicit CDialogAnswerer(std::function<void(T*)> answer) {
        QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
            auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!d || d == m_last)
                return;
            m_last = d;
            ++count;
            answer(d);
        });
        m_timer.start(10);
    }
    int count = 0;

private:
    QTimer m_timer;
    QDialog* m_last = nullptr;
};
