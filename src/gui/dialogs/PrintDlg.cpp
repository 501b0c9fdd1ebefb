/*
 * Loads the print settings into the controls, reads them back with shown() and stores them in
 * Update() once the number fields hold usable values. OnOK() and OnPreview() both go through
 * Update() and differ only in the result they pass to done(), by which the caller of exec() tells
 * them apart. When Update() fails the dialog stays open. m_loaded is the base of each reading, so
 * it must be filled before shown() is called.
 */
#include "dialogs/PrintDlg.h"
#include "ui_PrintDlg.h"

#include "app/MessageBox.h"
#include "print/FontFaces.h"

#include <QIcon>
#include <QIntValidator>
#include <QStyle>

namespace {

// Selects the face the list prints in: the stored one, its stand-in, or the first entry.
void selectFace(CFontCombo* picker, const QString& face) {
    // The face is resolved among the picker's own entries, so InitFonts() has to run first. A face
    // that is not among them gives index -1, which leaves the picker with nothing selected.
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i)
        entries << picker->itemText(i);
    picker->setCurrentIndex(int(entries.indexOf(ResolveFontFace(face, entries))));
}

void fillSizes(QComboBox* box, int size) {
    for (int s : CPrintDlg::Sizes())
        box->addItem(QString::number(s));
    // Typed sizes are whole points.
    box->setValidator(new QIntValidator(1, 999, box));
    // In an editable box this sets the text itself, so a stored size the list does not offer, such
    // as 13, is still shown.
    box->setCurrentText(QString::number(size));
}

} // namespace

CPrintDlg::CPrintDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CPrintDlg>()) {
    m_ui->setupUi(this);
    const QIcon printer = QIcon::fromTheme(QStringLiteral("document-print"),
                                           style()->standardIcon(QStyle::SP_DriveFDIcon));
    // Themes without a printer picture give a small one: shown at one size either way.
    m_ui->picture->setPixmap(
        printer.pixmap(32, 32).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_ui->picture->setAccessibleName(QStringLiteral("Printer"));
    connect(m_ui->continueButton, &QPushButton::clicked, this, &CPrintDlg::OnOK);
    connect(m_ui->previewButton, &QPushButton::clicked, this, &CPrintDlg::OnPreview);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

CPrintDlg::~CPrintDlg() = default;

const QList<int>& CPrintDlg::Sizes() {
    static const QList<int> sizes = {6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36};
    return sizes;
}

void CPrintDlg::OnInitDialog() {
    m_loaded = CPrintSettings::load();
    m_ui->headerFont->InitFonts();
    m_ui->bodyFont->InitFonts();
    selectFace(m_ui->headerFont, m_loaded.headerFont);
    selectFace(m_ui->bodyFont, m_loaded.bodyFont);
    fillSizes(m_ui->headerSize, m_loaded.headerSize);
    fillSizes(m_ui->bodySize, m_loaded.bodySize);
    m_ui->marginLeft->setValue(m_loaded.left);
    m_ui->marginRight->setValue(m_loaded.right);
    m_ui->marginTop->setValue(m_loaded.top);
    m_ui->marginBottom->setValue(m_loaded.bottom);
    m_ui->paddingX->setText(QString::number(m_loaded.xPadding));
    m_ui->paddingY->setText(QString::number(m_loaded.yPadding));
    m_ui->spacingX->setText(QString::number(m_loaded.xSpacing));
    m_ui->spacingY->setText(QString::number(m_loaded.ySpacing));
    m_ui->lineWidth->setText(QString::number(m_loaded.lineWidth));
}

CPrintSettings CPrintDlg::shown(bool* ok, QWidget** wrongField) const {
    // Starting from the loaded settings keeps the values that have no control here; a fresh object
    // would make save() replace them with defaults.
    CPrintSettings s = m_loaded;
    s.headerFont = m_ui->headerFont->currentText();
    s.bodyFont = m_ui->bodyFont->currentText();
    s.left = m_ui->marginLeft->value();
    s.right = m_ui->marginRight->value();
    s.top = m_ui->marginTop->value();
    s.bottom = m_ui->marginBottom->value();
    bool allNumbers = true;
    // Spaces around the number are dropped and a minus sign is accepted; an empty field or "12.5"
    // fails. A failing field leaves its target at the loaded value, and only the first failure is
    // reported through wrongField.
    const auto number = [&](QLineEdit* field, int& target) {
        bool fieldOk = false;
        const int value = field->text().trimmed().toInt(&fieldOk);
        if (fieldOk)
            target = value;
        else if (allNumbers) {
            allNumbers = false;
            if (wrongField)
                *wrongField = field;
        }
    };
    // toInt() gives 0 for text that is no number, so the one test for a value above 0 refuses
    // empty text, 0 and negative sizes alike.
    const auto size = [&](QComboBox* box, int& target) {
        const int value = box->currentText().trimmed().toInt();
        if (value > 0)
            target = value;
        else if (allNumbers) {
            allNumbers = false;
            if (wrongField)
                *wrongField = box;
        }
    };
    // The order of these calls decides which field gets the focus: with both the body size and the
    // line width wrong, it is the body size.
    size(m_ui->headerSize, s.headerSize);
    size(m_ui->bodySize, s.bodySize);
    number(m_ui->paddingX, s.xPadding);
    number(m_ui->paddingY, s.yPadding);
    number(m_ui->spacingX, s.xSpacing);
    number(m_ui->spacingY, s.ySpacing);
    number(m_ui->lineWidth, s.lineWidth);
    if (ok)
        *ok = allNumbers;
    return s;
}

bool CPrintDlg::Update() {
    bool ok = false;
    QWidget* wrong = nullptr;
    const CPrintSettings s = shown(&ok, &wrong);
    if (!ok) {
        CMessageBox::show(QStringLiteral("Please enter an integer."), CMessageBox::Exclamation);
        if (wrong) {
            wrong->setFocus();
            // The wrong field is a line edit or a combo box. A combo box has a line edit to select
            // in only while it is editable.
            if (auto* edit = qobject_cast<QLineEdit*>(wrong))
                edit->selectAll();
            else if (auto* box = qobject_cast<QComboBox*>(wrong); box && box->lineEdit())
                box->lineEdit()->selectAll();
        }
        return false;
    }
    s.save();
    // Keeps the base equal to what was just saved, so a later shown() builds on the new values.
    m_loaded = s;
    return true;
}

void CPrintDlg::OnOK() {
    if (Update())
        done(Continue);
}

void CPrintDlg::OnPreview() {
    // Preview is neither Accepted nor Rejected, so done() emits finished(3) but not accepted() or
    // rejected(). Callers have to compare the value exec() returns.
    if (Update())
        done(Preview);
}
