/*
 * Turns the file layer's last recorded error into the disk message's text.
 */
#include "files/disk_message.h"

#include "files/storage.h"
#include "text/shared_texts.h"

namespace shared_text {

ShortString DiskWriteError() { return DiskWriteErrorText(storage::LastStorageFailure().error); }

}  // namespace shared_text
