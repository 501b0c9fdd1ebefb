#include "GetInfoThread.h"

int CGetInfoThread::DoPatton()
{
    return 0;
}
