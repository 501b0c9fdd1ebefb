// The groups file reader, plain and scrambled ("[Encrypt]"): whatever it reads, the five unit
// lists stay of one length.
#include "FuzzInput.h"
#include "groups/GroupsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessages();
    const CFuzzFile file(data, size);
    CGroupLists lists;
    const int ok = ReadGroupsFile(file.path(), lists);
    if (ok) {
        const qsizetype n = lists.m_csaUnitAlias.size();
        if (lists.m_csaUnitGroup.size() != n || lists.m_csaUnitHost.size() != n ||
            lists.m_csaUnitCommunity.size() != n || lists.m_csaUnitPassword.size() != n)
            std::abort();
    }
    return 0;
}
