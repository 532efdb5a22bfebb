#pragma once

#include "util/Files.h"

#include <QString>
#include <cstdint>

namespace zv {

// A note beside a file that its whole content was found to agree with its
// checksum while the file stood as it does now, so that a later reader may
// take the checksum as holding without reading every byte again. The note
// names the file's version (device, inode, size, modification and change
// times) and the checksum that held: the same file written in place since
// has another change time, and a file renamed into its place another
// inode, so the note no longer speaks for either.
//
// File systems keep times in ticks of a few milliseconds: a write in place
// within the tick of the file's last change would leave its times as they
// were. So a note speaks only for a file whose times lie before the tick the
// note was written in, as its own modification time shows; the first
// reader after a note written that quickly checks the file whole once more
// and writes the note again.

// Where the note of the file at `path` is kept: beside it, ".checked" added.
QString checkedStampPathOf(const QString& path);

// Whether the note at `stampPath` speaks for this version of a file, whose
// header gives this checksum. Anything there but a regular file of a note's
// size is no note (a FIFO is never waited on).
bool checkedStampVouchesFor(const QString& stampPath, const FileVersion& file,
                            std::uint64_t checksum);

// Writes the note, to a temporary file renamed over the old one. A folder
// that cannot be written, or a full disk, leaves no note: every reader then
// checks the file whole, which is slower but as sure.
void recordCheckedStamp(const QString& stampPath, const FileVersion& file, std::uint64_t checksum);

// Removes the note, when there is one.
void removeCheckedStamp(const QString& stampPath);

}  // namespace zv
