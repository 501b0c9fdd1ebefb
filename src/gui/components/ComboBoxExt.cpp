#include "components/ComboBoxExt.h"

#include <QKeyEvent>
#include <QLineEdit>

CComboBoxExt::CComboBoxExt(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The box completes by itself; Qt's own completer would complete a second time.
    setCompleter(nullptr);
    // Keys reach the field through the box, or straight when the field has the focus.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CComboBoxExt::OnEditUpdate);
}

void CComboBoxExt::noteKey(const QKeyEvent* e) {
    // Every key turns completion on but the two that take text away.
    m_bAutoComplete = e->key() != Qt::Key_Delete && e->key() != Qt::Key_Backspace;
}

void CComboBoxExt::keyPressEvent(QKeyEvent* e) {
    noteKey(e);
    QComboBox::keyPressEvent(e);
}

bool CComboBoxExt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress)
        noteKey(static_cast<QKeyEvent*>(event));
    return QComboBox::eventFilter(watched, event);
}

void CComboBoxExt::OnEditUpdate(const QString& typed) {
    if (!m_bAutoComplete || typed.isEmpty())
        return;
    QLineEdit* edit = lineEdit();
    m_nCaret = edit->cursorPosition();
    const int found = findText(typed, Qt::MatchStartsWith); // without regard to case
    if (found >= 0) {
        const QString entry = itemText(found);
        setCurrentIndex(found);
        if (edit->text() != entry)
            edit->setText(entry);
        // The completed part is selected, so the next key replaces it.
        edit->setSelection(int(typed.size()), int(entry.size()) - int(typed.size()));
    } else {
        if (edit->text() != typed)
            edit->setText(typed);
        edit->setCursorPosition(m_nCaret);
    }
}
