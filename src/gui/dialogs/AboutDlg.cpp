/*
 * Builds the whole about box in the constructor: icon, bold name, version, two links and OK in one
 * grid. The links open their targets themselves when clicked, so the dialog only gives them text
 * and address. The widgets have the dialog as parent, which deletes them with it.
 */
#include "dialogs/AboutDlg.h"

#include "components/HyperLink.h"

#include "app/Product.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Quorvia"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));

    auto* name = new QLabel(QStringLiteral("Quorvia Session Viewer"), this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // One version: the project's, as the build and the package give it.
    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(QUORVIA_VERSION)), this);

    m_pHomeLink = new CHyperLink(QStringLiteral("Quorvia home page"), this);
    m_pHomeLink->setObjectName(QStringLiteral("HomeLink"));
    // The link already has a text, so SetURL() leaves that on show and the address appears only in
    // the tool tip.
    m_pHomeLink->SetURL(QString::fromLatin1(kProductWeb));
    m_pSupportLink = new CHyperLink(QStringLiteral("Support"), this);
    m_pSupportLink->setObjectName(QStringLiteral("SupportLink"));
    m_pSupportLink->SetURL(QString::fromLatin1(kProductSupportWeb));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(name, 0, 1);
    grid->addWidget(version, 1, 1);
    grid->addWidget(m_pHomeLink, 2, 1);
    grid->addWidget(m_pSupportLink, 3, 1);
    grid->addWidget(buttons, 4, 0, 1, 2);
    // The dialog follows its layout's size hint and cannot be resized by the user.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
