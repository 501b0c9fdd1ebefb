/*
 * Edits the accounting database and server settings. Plain fields are tied to their settings with
 * bind() and moved by loadBindings() and saveBindings(); the driver, the password and the secret
 * are loaded and stored by hand because they need a lookup or CryptPass(). The chosen driver
 * decides which fields are enabled. Validate() looks at the server text without changing it, and
 * OnOK() writes the settings.
 */
#include "options/AccountingPage.h"

#include "ui_AccountingPage.h"

#include "app/MessageBox.h"
#include "groups/GroupsFile.h"

#include <QFileDialog>

namespace {

// One picker shared by all pages. While it is empty, OnBrowse() uses the normal file dialog.
std::function<QString(QWidget*)>& fileAsker() {
    static std::function<QString(QWidget*)> ask;
    return ask;
}

bool isSqlite(const QString& driver) {
    return driver == QLatin1String("QSQLITE");
}

} // namespace

CAccountingPage::CAccountingPage(CMainFrame* frame, QWidget* parent)
    : COptionPage(frame, parent), ui(std::make_unique<Ui::CAccountingPage>()) {
    ui->setupUi(this);
    ui->driver->addItem(QStringLiteral("SQLite file"), QStringLiteral("QSQLITE"));
    ui->driver->addItem(QStringLiteral("PostgreSQL"), QStringLiteral("QPSQL"));
    ui->driver->addItem(QStringLiteral("MySQL / MariaDB"), QStringLiteral("QMYSQL"));
    ui->driver->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected after the items are added, so filling the box does not run the handler; the call
    // at the end of the constructor sets the first state.
    connect(ui->driver, &QComboBox::currentIndexChanged, this, &CAccountingPage::updateEnabled);
    connect(ui->browse, &QPushButton::clicked, this, &CAccountingPage::OnBrowse);
    bind(ui->database, Setting::AcctDatabase);
    bind(ui->host, Setting::AcctHost);
    bind(ui->port, Setting::AcctPort);
    bind(ui->user, Setting::AcctUser);
    bind(ui->server, Setting::AcctServer);
    bind(ui->grace, Setting::AcctGraceSeconds);
    updateEnabled();
}

CAccountingPage::~CAccountingPage() = default;

void CAccountingPage::setFileAsker(std::function<QString(QWidget*)> ask) {
    fileAsker() = std::move(ask);
}

QString CAccountingPage::driver() const {
    return ui->driver->currentData().toString();
}

void CAccountingPage::OnInitDialog() {
    loadBindings();
    // The setting holds the Qt driver name, not an index. A name that is not in the list falls
    // back to the first entry, the SQLite file.
    const int at = ui->driver->findData(Value(Setting::AcctDriver));
    ui->driver->setCurrentIndex(at < 0 ? 0 : at);
    // Shown masked only: the field never echoes what it holds.
    ui->password->setText(CryptPass(Stored(Setting::AcctPassword)));
    // OnOK() stores through the same CryptPass() call, so loading relies on that function undoing
    // itself.
    ui->secret->setText(CryptPass(Stored(Setting::AcctSecret)));
    // These three controls have no binding, so whether their setting is fixed is asked for each of
    // them here.
    for (const auto& [control, id] :
         {std::pair<QWidget*, SettingId>{ui->driver, SettingId::AcctDriver},
          {ui->password, SettingId::AcctPassword},
          {ui->secret, SettingId::AcctSecret}})
        if (IsFixed(id))
            ShowFixed(control);
    updateEnabled();
}

// An SQLite file needs no connection data, so host, port, user and password are disabled and
// Browse is enabled; for a database server it is the other way round. The accounting server,
// secret and grace fields are independent of the driver and not touched.
void CAccountingPage::updateEnabled() {
    const bool file = isSqlite(driver());
    ui->databaseLabel->setText(file ? QStringLiteral("&Database file:")
                                    : QStringLiteral("&Database name:"));
    ui->database->setPlaceholderText(
        file ? QStringLiteral("radacct file, e.g. /var/lib/radius/radacct.sqlite")
             : QStringLiteral("e.g. radius"));
    ui->host->setPlaceholderText(file ? QString() : QStringLiteral("local socket"));
    ui->browse->setEnabled(file);
    for (QWidget* w :
         {static_cast<QWidget*>(ui->host), static_cast<QWidget*>(ui->hostLabel),
          static_cast<QWidget*>(ui->port), static_cast<QWidget*>(ui->portLabel),
          static_cast<QWidget*>(ui->user), static_cast<QWidget*>(ui->userLabel),
          static_cast<QWidget*>(ui->password), static_cast<QWidget*>(ui->passwordLabel)})
        w->setEnabled(!file);
}

void CAccountingPage::OnBrowse() {
    const QString path =
        fileAsker() ? fileAsker()(this)
                    : QFileDialog::getOpenFileName(this, QStringLiteral("Accounting Database"),
                                                   ui->database->text(),
                                                   QStringLiteral("SQLite databases (*.sqlite *.db "
                                                                  "*.sqlite3);;All files (*)"));
    // An empty path means the choice was cancelled; the field keeps its text.
    if (!path.isEmpty())
        ui->database->setText(path);
}

bool CAccountingPage::Validate() {
    // The server is a host, optionally followed by ":port".
    const QString server = ui->server->text().trimmed();
    // An empty server is accepted, so the field is optional.
    if (server.isEmpty())
        return true;
    // The text after the last colon is the port: "radius:1813" gives 1813 and passes, while
    // "radius:0", "radius:70000" and "radius:" are refused. A colon at position 0 leaves no host
    // and is refused too; without a colon the whole text is the host.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    bool ok = true;
    if (colon == 0)
        ok = false;
    else if (colon > 0) {
        const int port = server.mid(colon + 1).toInt(&ok);
        ok = ok && port >= 1 && port <= 65535;
    }
    if (ok)
        return true;
    CMessageBox::show(QStringLiteral("The accounting server must be a host, or a host and a port "
                                     "from 1 to 65535 as host:port."),
                      CMessageBox::Exclamation);
    ui->server->setFocus();
    ui->server->selectAll();
    return false;
}

void CAccountingPage::OnOK() {
    // Trimmed in the controls first, since saveBindings() stores what the bound controls hold. The
    // password and the secret below are stored as typed, spaces included.
    ui->server->setText(ui->server->text().trimmed());
    ui->database->setText(ui->database->text().trimmed());
    saveBindings();
    Store(Setting::AcctDriver, driver());
    Store(Setting::AcctPassword, CryptPass(ui->password->text()));
    Store(Setting::AcctSecret, CryptPass(ui->secret->text()));
}
