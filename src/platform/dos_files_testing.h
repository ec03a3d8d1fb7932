// Test seam of the DOS file functions: where a DOS full path lands on the host. For tests only.
#pragma once
#include <string>

#include "platform/dos_files.h"

// The host path of a DOS full path and whether its last part exists there; 0 or a DOS code.
int dosHostPath(const std::string& dosFullPath, std::string& hostPath, bool& lastPartExists);
