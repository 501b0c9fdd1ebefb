#include "components/FontCombo.h"

#include "paint/FontList.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>

namespace {

// Draws each face in its own font (or in the box's font) on one line, in the highlight
// colours when selected.
class CFontItemDelegate : public QStyledItemDelegate {
public:
    CFontItemDelegate(bool ownFace, QObject* parent)
        : QStyledItemDelegate(parent), m_bOwnFace(ownFace) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString face = index.data(Qt::DisplayRole).toString();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        painter->save();
        painter->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        painter->setPen(selected ? pal.color(QPalette::HighlightedText)
                                 : pal.color(QPalette::Text));
        painter->setFont(entryFont(face, option.font));
        painter->drawText(option.rect.adjusted(2, 0, -2, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, face);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString face = index.data(Qt::DisplayRole).toString();
        const QFontMetrics fm(entryFont(face, option.font));
        return {fm.horizontalAdvance(face) + 4, CFontCombo::kEntryHeight};
    }

private:
    QFont entryFont(const QString& face, const QFont& base) const {
        QFont f = m_bOwnFace ? QFont(face) : base;
        f.setPointSize(CFontCombo::kEntryPointSize);
        return f;
    }

    bool m_bOwnFace;
};

} // namespace

CFontCombo::CFontCombo(int style, QWidget* parent) : QFontComboBox(parent), m_nStyle(style) {
    // A list to pick from, not a field to type into.
    setEditable(false);
    setItemDelegate(new CFontItemDelegate(style == 0, this));
    // Qt refills the list when fonts come or go; take the symbol fonts out again then.
    connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, this, [this] {
        if (m_bFilled)
            InitFonts();
    });
    if (style == 0)
        InitFonts();
    else
        fill({});
}

void CFontCombo::fill(const QStringList& faces) {
    auto* model = qobject_cast<QStringListModel*>(this->model());
    if (!model)
        return;
    const QString previous = currentText();
    {
        const QSignalBlocker block(this);
        model->setStringList(faces);
        setCurrentIndex(-1);
    }
    // The face chosen before is kept when it is still there.
    setCurrentIndex(findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void CFontCombo::InitFonts() {
    fill(PickerFaces());
    m_bFilled = true;
}

int CFontCombo::GetSelFont(QFont& out) const {
    const int index = currentIndex();
    if (index < 0)
        return -1;
    out = QFont(itemText(index));
    return index;
}
