// Must not compile with the upload layer's include paths: upload/ may not
// reach into the operating system's code.
#include "platform/linux/files/disk_files.h"
