#include "components/HyperLink.h"

#include "app/MessageBox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QUrl>

CHyperLink::CHyperLink(QWidget* parent) : QLabel(parent) {
    init();
}

CHyperLink::CHyperLink(const QString& text, QWidget* parent) : QLabel(text, parent) {
    init();
}

void CHyperLink::init() {
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    // Drawn transparent over whatever lies beneath.
    setAutoFillBackground(false);
    applyLook();
}

void CHyperLink::SetURL(const QString& target) {
    m_strURL = target;
    if (text().isEmpty())
        setText(target);
    setToolTip(GetURL());
    PositionWindow();
}

QString CHyperLink::GetURL() const {
    return m_strURL.isEmpty() ? text() : m_strURL;
}

void CHyperLink::SetColours(const QColor& link, const QColor& visited) {
    m_crLinkColour = link;
    m_crVisitedColour = visited;
    applyLook();
}

void CHyperLink::SetVisited(bool visited) {
    m_bVisited = visited;
    applyLook();
}

void CHyperLink::SetUnderline(bool underline) {
    m_bUnderline = underline;
    applyLook();
    PositionWindow();
}

void CHyperLink::SetAutoSize(bool autoSize) {
    m_bAdjustToFit = autoSize;
    // Fitted, the control keeps the size of its text inside layouts too.
    setSizePolicy(autoSize ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                  autoSize ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    PositionWindow();
}

void CHyperLink::applyLook() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_bVisited ? m_crVisitedColour : m_crLinkColour);
    setPalette(pal);
    QFont f = font();
    f.setUnderline(m_bUnderline);
    setFont(f);
    if (m_bAdjustToFit)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    update();
}

// Resizes the control to its text, keeping the edge (or the centre) its alignment names.
void CHyperLink::PositionWindow() {
    if (!m_bAdjustToFit)
        return;
    const QRect r = geometry();
    const QSize fit = sizeHint();
    const Qt::Alignment a = alignment();
    int x = r.left();
    if (a & Qt::AlignRight)
        x = r.right() + 1 - fit.width();
    else if (a & Qt::AlignHCenter)
        x = r.left() + (r.width() - fit.width()) / 2;
    int y = r.top();
    if (a & Qt::AlignBottom)
        y = r.bottom() + 1 - fit.height();
    else if (a & Qt::AlignVCenter)
        y = r.top() + (r.height() - fit.height()) / 2;
    setGeometry(QRect(QPoint(x, y), fit));
}

bool CHyperLink::event(QEvent* e) {
    // The tool tip always names the target, also when it is the text.
    if (e->type() == QEvent::ToolTip)
        setToolTip(GetURL());
    return QLabel::event(e);
}

void CHyperLink::showEvent(QShowEvent* e) {
    if (text().isEmpty() && !m_strURL.isEmpty())
        setText(m_strURL);
    setToolTip(GetURL());
    QLabel::showEvent(e);
    PositionWindow();
}

void CHyperLink::mousePressEvent(QMouseEvent* e) {
    m_bPressed = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* e) {
    const bool click =
        m_bPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_bPressed = false;
    QLabel::mouseReleaseEvent(e);
    if (click)
        OnClicked();
}

void CHyperLink::OnClicked() {
    const int result = GotoURL(GetURL(), 1);
    if (result > kOpenFailedMax) {
        SetVisited(true);
        Q_EMIT followed();
    } else {
        QApplication::beep();
        ReportError(result);
    }
}

// Result codes are those of a shell "open": above 32 is success. The failures this desktop
// can tell apart map onto the nearest of them: a file that does not exist is 2, a folder on
// the way to it that does not exist is 3, a file we may not read is 5, and a target the
// desktop could not open for any other reason is 31 (no program associated with it). The
// show state has no counterpart here: the program that opens the target places its window.
int CHyperLink::GotoURL(const QString& target, int showCmd) {
    Q_UNUSED(showCmd);
    // A scheme has at least two letters, so "C:" style drive letters are not taken for one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    QUrl url;
    if (scheme.match(target).hasMatch())
        url = QUrl(target);
    else if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        url = QUrl::fromUserInput(target);
    else
        url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(
            target.startsWith(QLatin1String("~/")) ? QDir::homePath() + target.mid(1) : target)));
    if (!url.isValid() || target.trimmed().isEmpty())
        return 2;

    if (url.isLocalFile()) {
        const QFileInfo fi(url.toLocalFile());
        if (!fi.exists())
            return QFileInfo(fi.absolutePath()).isDir() ? 2 : 3;
        if (!fi.isReadable())
            return 5;
    }
    return QDesktopServices::openUrl(url) ? kOpenOk : 31;
}

QString CHyperLink::ErrorText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("The operating system is out\nof memory or resources.");
    case 2:
        return QStringLiteral("The specified file was not found.");
    case 3:
        return QStringLiteral("The specified path was not found.");
    case 5:
        return QStringLiteral("The operating system denied\naccess to the specified file.");
    case 8:
        return QStringLiteral("There was not enough memory to complete the operation.");
    case 11:
        return QStringLiteral("The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
    case 26:
        return QStringLiteral("A sharing violation occurred. ");
    case 27:
        return QStringLiteral("The filename association is\nincomplete or invalid.");
    case 28:
        return QStringLiteral(
            "The DDE transaction could not\nbe completed because the request timed out.");
    case 29:
        return QStringLiteral("The DDE transaction failed.");
    case 30:
        return QStringLiteral("The DDE transaction could not\nbe completed because other DDE "
                              "transactions\nwere being processed.");
    case 31:
        return QStringLiteral(
            "There is no application associated\nwith the given filename extension.");
    case 32:
        return QStringLiteral("The specified dynamic-link library was not found.");
    default:
        return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

void CHyperLink::ReportError(int code) {
    CMessageBox::show(QStringLiteral("Unable to open hyperlink:\n\n") + ErrorText(code),
                      CMessageBox::Exclamation, CMessageBox::Ok);
}
