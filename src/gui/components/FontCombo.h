#pragma once

#include <QFontComboBox>

// A drop-down list of the display's scalable font faces, symbol fonts left out, sorted, each
// entry drawn in its own face. A picker of style 0 fills itself when made; one of another
// style stays empty, and draws its entries in its own font, until InitFonts fills it.
class CFontCombo : public QFontComboBox {
    Q_OBJECT
public:
    explicit CFontCombo(int style = 0, QWidget* parent = nullptr);
    // As a form makes it: a picker that the dialog fills itself.
    explicit CFontCombo(QWidget* parent) : CFontCombo(1, parent) {}

    // Empties the list and fills it with every scalable face except symbol fonts, sorted.
    // The face selected before stays selected if it is still offered.
    void InitFonts();
    // The selected index, -1 for none; with a selection, out describes the selected face.
    int GetSelFont(QFont& out) const;

    int GetStyle() const { return m_nStyle; }

    // Entries are drawn at this size and are this high.
    static constexpr int kEntryPointSize = 9;
    static constexpr int kEntryHeight = 14;

private:
    void fill(const QStringList& faces);

    int m_nStyle;
    bool m_bFilled = false;
};
