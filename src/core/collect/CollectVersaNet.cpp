#include "GetInfoThread.h"

int CGetInfoThread::DoVersaNet()
{
    return 0;
}
