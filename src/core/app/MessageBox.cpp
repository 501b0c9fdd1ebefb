/*
 * Passes each message to one process-wide handler, which writes to standard error until setHandler
 * swaps in another.
 */
#include "app/MessageBox.h"

#include <QMutex>

#include <cstdio>

namespace {
QMutex g_lock;

int defaultHandler(const QString& text, int, int buttons) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return buttons == CMessageBox::YesNo ? CMessageBox::IdYes : CMessageBox::IdOk;
}

CMessageBox::Handler& handler() {
    static CMessageBox::Handler h = defaultHandler;
    return h;
}
} // namespace

int CMessageBox::show(const QString& text, int icon, int buttons) {
    Handler h;
    {
        // Only the copy is made under the lock; the call runs outside it, so a handler may itself
        // call show or setHandler without deadlock.
        QMutexLocker lock(&g_lock);
        h = handler();
    }
    return h ? h(text, icon, buttons) : defaultHandler(text, icon, buttons);
}

CMessageBox::Handler CMessageBox::setHandler(Handler h) {
    QMutexLocker lock(&g_lock);
    Handler old = handler();
    handler() = std::move(h);
    return old;
}
