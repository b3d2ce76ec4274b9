#include "text/shared_texts.h"

#include <cerrno>

namespace shared_text {

ShortString DiskWriteErrorText(int error) {
  switch (error) {
    case 0:
    case ENOENT:  // a folder or file that is not there to be written
    case ENOTDIR:
    case EISDIR:
    case EROFS:
    case EACCES:
    case EPERM: return kDiskWriteError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default: return kDiskFault;
  }
}

}  // namespace shared_text
