// Must not compile with the link layer's include paths: the layers point
// one way, and the link is below the upload.
#include "upload/exit_status.h"
