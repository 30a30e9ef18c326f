#include "marc/recordbuffer.h"

typMarcRecord g_typMarcBuf;
