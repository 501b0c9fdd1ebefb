#pragma once

// What the desktop program's tests share: a settings file and program directory of their
// own, message boxes answered and recorded, and a groups file to start from.
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "snmp/SnmpCredentials.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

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

// Every field of two SNMP settings alike (the community aside).
inline void CompareSnmp(const CSnmpCredentials& got, const CSnmpCredentials& want) {
    QCOMPARE(got.version, want.version);
    QCOMPARE(got.securityName, want.securityName);
    QCOMPARE(got.level, want.level);
    QCOMPARE(got.auth, want.auth);
    QCOMPARE(got.authPassphrase, want.authPassphrase);
    QCOMPARE(got.priv, want.priv);
    QCOMPARE(got.privPassphrase, want.privPassphrase);
    QCOMPARE(got.context, want.context);
}

// The controls under root an operator reaches that a screen reader cannot name.
inline QStringList UnnamedControls(QWidget* root) {
    QStringList unnamed;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractButton*>(w) || qobject_cast<QTreeWidget*>(w);
        // an editable box's or a spin box's own line is named by its box
        if (!control || qobject_cast<QComboBox*>(w->parentWidget()) ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << w->objectName() + " (" + w->metaObject()->className() + ")";
    }
    return unnamed;
}
