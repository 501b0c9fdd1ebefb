// The hang-up rules file, as the automatic pass reads it and as its page reads it.
#include "FuzzInput.h"
#include "hangup/HangupConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessages();
    const CFuzzFile file(data, size);
    QStringList rules;
    int allUsers = -1;
    CHangupConfig::ParseHangupCfg(file.path(), &rules, &allUsers, [](const QString&) {});
    for (const QString& rule : rules) {
        QString user, sessions, time;
        CHangupConfig::SplitRule(rule, &user, &sessions, &time);
        CHangupConfig::CheckTimeFormat(time);
    }
    CHangupConfig page;
    page.ReadFile(file.path());
    page.FileText();
    return 0;
}
