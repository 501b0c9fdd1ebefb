#pragma once

#include "app/HostHistory.h"
#include "view/ListSettings.h"

#include <QString>
#include <QToolBar>

class CHostParams;
class QComboBox;
class QLineEdit;
class QPushButton;

// The process-wide record of what the host bar holds for every window: the unit or group to
// look at and the SNMP settings. It outlives the bar, as a worker let go of while closing may
// still read it on its way out.
CHostParams& HostParams();

// The bar where the user says what to look at: a host with its community, or a group of
// units. It remembers the hosts used before, each with its community, and holds the general
// settings and lock flags for every window: read when it is made and again whenever the
// settings change, written when it goes.
class CHostBar : public QToolBar {
    Q_OBJECT
public:
    explicit CHostBar(QWidget* parent = nullptr);
    ~CHostBar() override;

    // Fills the host box, the history and the group box from the groups file and picks the
    // current host, community and group (start-up).
    int LoadConfig();

    // The box keeps this many hosts at most; one more is trimmed off after an addition.
    static constexpr int kHistoryLimit = 26;

    QComboBox* hostBox() const { return m_pHost; }
    QLineEdit* communityField() const { return m_pCommunity; }
    QComboBox* groupBox() const { return m_pGroup; }
    QPushButton* snmpButton() const { return m_pSnmp; }
    const CHostHistory& history() const { return m_history; }

    // Shows the community masked while both "Comm" and "Enable" are on.
    void SetCommunitySecurity();

    // Handlers of the fields, callable as the user's actions would trigger them.
    void OnKillfocusHost();
    void OnSelendokHost(int index);
    void OnChangeCommunity();
    void OnSelendokGroupbox(int index);
    // The SNMP dialog confirmed: the host in the field is asked this way from now on, and its
    // history entry keeps it for the next time the host is chosen.
    void SetSnmp(const CSnmpCredentials& snmp);
    // Enter in the host field or the group box: takes both fields, then asks for a run.
    void OnEnter(bool inGroupBox);

    // Values held for every window: read from the store at construction and whenever the
    // settings change (UpdateControls then makes them take effect), written when the bar goes.
    int m_nMaximize = 0;
    QString m_strReportFilename;
    int m_nExcessive = 8, m_nColumnSort = 1, m_nAutoSort = 1, m_nSortAscDesc = 1,
        m_nShowDigital = 1, m_nShowExcess = 1, m_nShowLogins = 1, m_nCombined = 1,
        m_nResolveHosts = 0;
    QString m_strTimeout, m_strRetries;
    // Lock flags (read from the store, never written by the bar).
    int m_bComm = 0, m_bEnable = 0, m_bOptions = 0, m_bHangup = 0, m_bLockMQR = 0, m_bECFG = 0;

    // The list settings as held here, for the session windows' next rebuild.
    CListSettings listSettings() const;
    // After the options changed: the next run and rebuild use the new values, the community
    // field is masked or shown, and the group box lists the given groups (keeping the
    // current group when it is still among them, else taking the first).
    void UpdateControls();
    void SetGroups(const QStringList& groups);
    // True while the locks are on and communities must not be shown in clear.
    bool MaskCommunities() const { return m_bComm == 1 && m_bEnable == 1; }

Q_SIGNALS:
    // Enter in the host field: view that host's sessions in the active window.
    void viewHostRequested();
    // Enter in the group box: view that group's sessions in the active window.
    void viewGroupRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The values above from the store (all but the report file name, which only the bar
    // itself changes).
    void readSettings();
    void takeTexts();
    void showTexts();
    void pushParams();
    void saveSettings();
    // The community field and the SNMP button as the current host's version says.
    void ShowSnmp();

    CHostHistory m_history;
    QComboBox* m_pHost;
    QLineEdit* m_pCommunity;
    QPushButton* m_pSnmp;
    QComboBox* m_pGroup;
    bool m_bFilling = false;
    bool m_bConfigLoaded = false;
};
