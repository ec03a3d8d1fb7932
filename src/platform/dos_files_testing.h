// Test seam of the DOS file functions: where a DOS full path lands on the host, and the outcome a
// host errno value gives. For tests only.
#pragma once
#include <string>

#include "platform/dos_files.h"

// The host path of a DOS full path and whether its last part exists there; 0 or a DOS code.
int dosHostPath(const std::string& dosFullPath, std::string& hostPath, bool& lastPartExists);

// The one table from host errno values to DOS outcomes. inDirectoryPart: the failure concerns a
// directory of the path (ENOENT then means path, not file, not found). ENOSPC and EFBIG give
// success here: during a write they mean a short write, which the caller counts.
//   dosResultFromErrno(EROFS, false).criticalCondition == criticalWriteProtected
DosResult dosResultFromErrno(int hostErrno, bool inDirectoryPart);
