// Must compile with the upload layer's include paths: what upload/ may use.
#include "link/exchange.h"
#include "platform/console/text.h"
#include "platform/port.h"
#include "upload/transfer.h"
