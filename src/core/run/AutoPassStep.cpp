/*
 * Runs the hang-up pass on the document's polled units and copies what it did into the run's
 * outcome. The pass reaches the session table through withDoc, so a killed run is refused.
 */
#include "run/AutoPassStep.h"

#include "document/QuorviaDoc.h"
#include "hangup/AutoHangUpPass.h"

int CAutoPassStep::run(CRunOutcome::Pass* outcome) const {
    CAutoHangUpPass pass(
        [this](const std::function<void(CSessionTable&)>& f) {
            return withDoc([&f](CQuorviaDoc& d) { f(d); });
        },
        CAutoHangUpPass::Settings::Read(timeoutMs, retries));
    // The units are copied in one go, so the pass works on its own list; when refused,
    // outcome->ran is left as it was.
    if (!withDoc([&pass](CQuorviaDoc& d) {
            for (const CPolledUnit& u : d.m_polled)
                pass.polled.append({u.alias, u.address, u.community, u.password, u.snmp, u.radius});
            pass.title = d.m_strTitle;
        }))
        return 0;
    pass.incompleteUnits = incompleteUnits;
    pass.incompleteTexts = incompleteTexts;
    pass.dryRun = dryRun;
    pass.cancel = cancel;
    pass.status = status;
    pass.tableChanged = tableChanged;
    const int result = pass.DoAutoHangUp();
    outcome->ran = true;
    outcome->failed = result != 0;
    outcome->dryRun = pass.dryRun;
    outcome->findings = pass.findings();
    outcome->hungUp = pass.hungUpCount();
    return result;
}
