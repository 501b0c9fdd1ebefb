#pragma once

#include <QDialog>

class CHyperLink;

// The about box: the product, its version, links to the home and support pages, and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    CHyperLink* homeLink() const { return m_pHomeLink; }
    CHyperLink* supportLink() const { return m_pSupportLink; }

private:
    CHyperLink* m_pHomeLink;
    CHyperLink* m_pSupportLink;
};
