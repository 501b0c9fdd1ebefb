// The groups file reader, plain and scrambled ("[Encrypt]"): whatever it reads, every unit
// read belongs to a group of the file.
#include "FuzzInput.h"
#include "groups/GroupsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SilenceMessages();
    const CFuzzFile file(data, size);
    CGroupLists lists;
    const int ok = ReadGroupsFile(file.path(), lists);
    // Every unit of a file read without error belongs to one of its groups.
    if (ok)
        for (const CGroupUnit& unit : lists.m_units)
            if (!lists.m_csaGroupNames.contains(unit.group))
                std::abort();
    return 0;
}
