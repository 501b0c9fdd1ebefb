#include "GetInfoThread.h"

int CGetInfoThread::DoLucent()
{
    return 0;
}
