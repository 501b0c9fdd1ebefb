#include "GetInfoThread.h"

int CGetInfoThread::DoAscend()
{
    return 0;
}
