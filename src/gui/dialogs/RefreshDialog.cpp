/*
 * Edits the refresh options of one settings section: the constructor reads them into the controls,
 * options() gathers them again, and accept() checks them and writes them back to the same section.
 * In between, small handlers tie the e-mail boxes to the rest. An export's tick enables its e-mail
 * box, and ticking an e-mail box is undone when EmailCheck() finds the mail settings incomplete.
 */
#include "dialogs/RefreshDialog.h"

#include "ui_RefreshDialog.h"

#include "components/DirDialog.h"
#include "options/OptionPage.h"

#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "hangup/NotifyMail.h"

#include <QStyle>

CRefreshDialog::CRefreshDialog(const QString& section, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CRefreshDialog>()), m_strSection(section) {
    ui->setupUi(this);
    // The section "Refresh" keeps the title of the form; any other section is named in the title.
    if (section != QLatin1String("Refresh"))
        setWindowTitle(QStringLiteral("Automatic Refresh Options For ") + section);
    for (QPushButton* b : {ui->browseLog, ui->browseHtml, ui->browseText}) {
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        b->setAccessibleName(QStringLiteral("Browse"));
        b->setToolTip(QStringLiteral("Browse"));
    }
    const CRefreshOptions o = CRefreshOptions::Read(section);
    ui->interval->setText(QString::number(o.autoRefreshSecs));
    ui->sesLimit->setText(QString::number(o.sesLimit));
    ui->htmlFile->setText(o.htmlFileName);
    ui->textFile->setText(o.textFileName);
    ui->logFile->setText(o.logFileName);
    ui->ckHtml->setChecked(o.ckHtml == 1);
    ui->ckText->setChecked(o.ckText == 1);
    ui->ckLog->setChecked(o.ckLog == 1);
    ui->incLogs->setChecked(o.incLogs == 1);
    ui->overwrite->setChecked(o.overwrite == 1);
    ui->autoHangup->setChecked(o.autoHangup == 1);
    ui->emailText->setChecked(o.emailText == 1);
    ui->emailHtml->setChecked(o.emailHtml == 1);
    // The handlers hang on clicked(), which setChecked() does not emit, so the enabled states have
    // to be set once by hand from the loaded ticks. The e-mail handlers are not called here, so
    // opening the dialog shows no message about mail.
    OnCkhtml();
    OnCktext();
    connect(ui->ckHtml, &QCheckBox::clicked, this, &CRefreshDialog::OnCkhtml);
    connect(ui->ckText, &QCheckBox::clicked, this, &CRefreshDialog::OnCktext);
    connect(ui->emailHtml, &QCheckBox::clicked, this, &CRefreshDialog::OnEmailhtml);
    connect(ui->emailText, &QCheckBox::clicked, this, &CRefreshDialog::OnEmaillog);
    connect(ui->browseLog, &QPushButton::clicked, this,
            [this] { browse(ui->logFile, CDirDialog::kTitleLogOutput); });
    connect(ui->browseHtml, &QPushButton::clicked, this,
            [this] { browse(ui->htmlFile, CDirDialog::kTitleHtmlOutput); });
    connect(ui->browseText, &QPushButton::clicked, this,
            [this] { browse(ui->textFile, CDirDialog::kTitleTextOutput); });
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &CRefreshDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &CRefreshDialog::reject);
}

CRefreshDialog::~CRefreshDialog() = default;

void CRefreshDialog::browse(QLineEdit* field, const char* title) {
    const QString path =
        CDirDialog::ChooseFolderFor(this, QString::fromLatin1(title), field->text());
    // An empty path leaves the field as it was.
    if (!path.isEmpty())
        field->setText(path);
}

void CRefreshDialog::OnCkhtml() {
    // Disabling the box does not untick it: its tick is there again when the export is switched
    // back on, and options() goes on reporting it meanwhile.
    ui->emailHtml->setEnabled(ui->ckHtml->isChecked());
}

void CRefreshDialog::OnCktext() {
    ui->incLogs->setEnabled(ui->ckText->isChecked());
    ui->emailText->setEnabled(ui->ckText->isChecked());
}

bool CRefreshDialog::EmailCheck() {
    if (MailConfigured())
        return true;
    CMessageBox::show(
        QStringLiteral("You must configure the Quorvia mail settings before selecting an "
                       "e-mail option.  Quorvia mail can be configured by clicking the E-mail "
                       "Configuration button in the Auto-Hang-up configuration dialog."),
        CMessageBox::Stop);
    return false;
}

void CRefreshDialog::OnEmailhtml() {
    // Only ticking needs mail settings; unticking passes without the check. The setChecked(false)
    // below emits no clicked(), so this handler does not run a second time.
    if (ui->emailHtml->isChecked() && !EmailCheck())
        ui->emailHtml->setChecked(false);
}

void CRefreshDialog::OnEmaillog() {
    if (ui->emailText->isChecked() && !EmailCheck())
        ui->emailText->setChecked(false);
}

CRefreshOptions CRefreshDialog::options() const {
    const auto flag = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
    CRefreshOptions o;
    // toInt() turns text that is no number into 0 without a word, which is why accept() puts both
    // number fields through CheckNumber() before it calls this method.
    o.autoRefreshSecs = ui->interval->text().trimmed().toInt();
    o.sesLimit = ui->sesLimit->text().trimmed().toInt();
    o.htmlFileName = ui->htmlFile->text();
    o.textFileName = ui->textFile->text();
    o.logFileName = ui->logFile->text();
    o.ckHtml = flag(ui->ckHtml);
    o.ckText = flag(ui->ckText);
    o.ckLog = flag(ui->ckLog);
    o.incLogs = flag(ui->incLogs);
    o.overwrite = flag(ui->overwrite);
    o.autoHangup = flag(ui->autoHangup);
    o.emailText = flag(ui->emailText);
    o.emailHtml = flag(ui->emailHtml);
    return o;
}

void CRefreshDialog::accept() {
    // The || stops at the first field that fails, so the second is not checked until the first one
    // passes.
    if (!COptionPage::CheckNumber(
            ui->interval, QStringLiteral("Auto-Refresh Timeout Interval [Secs]"), 5, 86500) ||
        !COptionPage::CheckNumber(ui->sesLimit, QStringLiteral("Start at Session #"), 0, 999999))
        return;
    const CRefreshOptions o = options();
    bool missing = false;
    // Notes the gap instead of returning, so each export that is on without a filename gets its
    // own message: with all three on and blank, three messages follow one another.
    const auto require = [&](int on, const QString& name, const char* message) {
        if (on == 1 && name.isEmpty()) {
            CMessageBox::show(QString::fromLatin1(message), CMessageBox::Stop);
            missing = true;
        }
    };
    require(o.ckHtml, o.htmlFileName,
            "You must specify an HTML filename to use Automatic export to HTML.");
    require(o.ckText, o.textFileName,
            "You must specify a text filename to use Automatic export to ASCII Text.");
    require(o.ckLog, o.logFileName,
            "You must specify a filename to use Automatic export to Log File.");
    QStringList names;
    // Only exports that are switched on count, so one that is off may share a name. Blank names
    // are left out because two of them would otherwise be reported as the same file.
    for (const auto& [on, name] :
         {std::pair{o.ckHtml, o.htmlFileName}, std::pair{o.ckText, o.textFileName},
          std::pair{o.ckLog, o.logFileName}})
        if (on == 1 && !name.isEmpty())
            names << name;
    // removeDuplicates() returns how many entries it took out: for out.txt, out.txt and log.txt
    // that is 1, and the dialog stays open.
    if (names.removeDuplicates() > 0) {
        CMessageBox::show(QStringLiteral("Export Filenames Cannot Be The Same!"),
                          CMessageBox::Stop);
        return;
    }
    // Tested after the duplicates, so a missing name and a clash between the other two are both
    // reported on the same press of OK.
    if (missing)
        return;
    // Written before the dialog ends, so code that acts on accepted() or on the result of exec()
    // comes after the write.
    o.Write(m_strSection);
    QDialog::accept();
}
