#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

// A text that opens its target when clicked, as a web page link does: blue before it has
// been followed, purple after, underlined, with the target in its tool tip. A target that
// cannot be opened beeps and says why.
class CHyperLink : public QLabel {
    Q_OBJECT
public:
    explicit CHyperLink(QWidget* parent = nullptr);
    explicit CHyperLink(const QString& text, QWidget* parent = nullptr);

    // Result codes of opening a target: anything above this is success.
    static constexpr int kOpenFailedMax = 32;
    static constexpr int kOpenOk = 33;

    void SetURL(const QString& target);
    // The target set, or the text when none was.
    QString GetURL() const;

    void SetColours(const QColor& link, const QColor& visited);
    QColor GetLinkColour() const { return m_crLinkColour; }
    QColor GetVisitedColour() const { return m_crVisitedColour; }

    void SetVisited(bool visited = true);
    bool GetVisited() const { return m_bVisited; }

    void SetUnderline(bool underline = true);
    bool GetUnderline() const { return m_bUnderline; }

    void SetAutoSize(bool autoSize = true);
    bool GetAutoSize() const { return m_bAdjustToFit; }

    // Opens a target (a web address, a mail address, a file or a folder) with the program the
    // desktop associates with it. Returns above 32 on success, otherwise the reason.
    static int GotoURL(const QString& target, int showCmd = 1);
    // Tells the user why a target could not be opened.
    static void ReportError(int code);
    // The message text for a result code, after "Unable to open hyperlink:".
    static QString ErrorText(int code);

Q_SIGNALS:
    // The link was clicked and its target opened.
    void followed();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void init();
    void applyLook();
    void PositionWindow();
    void OnClicked();

    QString m_strURL;
    QColor m_crLinkColour{0, 0, 238};
    QColor m_crVisitedColour{85, 26, 139};
    bool m_bVisited = false;
    bool m_bUnderline = true;
    bool m_bAdjustToFit = true;
    bool m_bPressed = false;
};
