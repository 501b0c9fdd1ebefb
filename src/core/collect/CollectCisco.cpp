/*
 * Returns 0 without asking the unit or adding a session.
 */
#include "GetInfoThread.h"

int CGetInfoThread::DoCisco()
{
    return 0;
}
