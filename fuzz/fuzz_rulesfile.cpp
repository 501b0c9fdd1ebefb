// The hang-up rules file, as the automatic pass reads it and as its page reads it.
#include "FuzzInput.h"
#include "hangup/HangupConfig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessages();
    const CFuzzFile file(data, size);
    QList<CHangupRule> rules;
    int allUsers = -1;
    CHangupConfig::ParseHangupCfg(file.path(), &rules, &allUsers, [](const QString&) {});
    // The all-users rule is one of the rules, and one for all users.
    if (allUsers >= rules.size() || (allUsers >= 0 && !rules.at(allUsers).forAllUsers()))
        std::abort();
    for (const CHangupRule& rule : rules)
        CHangupConfig::CheckTimeFormat(rule.time);
    CHangupConfig page;
    page.ReadFile(file.path());
    page.FileText();
    return 0;
}
