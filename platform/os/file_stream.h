// A stream over an open file descriptor, and the writing of an output file through a temporary file that
// replaces the target only when the whole output was written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/stream.h"

namespace pvx {

class TFileStream : public TStream {
public:
  // Takes ownership of the descriptor.
  explicit TFileStream(int handle = -1) : fHandle(handle) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  // Moves to size and ends the file there; throws std::system_error when the file refuses.
  void SetSize(std::int64_t size) override;
  // Positional read that leaves the position alone; returns the bytes read.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::int64_t count);

  int Handle() const { return fHandle; }
  // The system's error code of the first write that fell short (a full disk, a file size limit); 0 when
  // every write went through. Writers that ignore a short count still leave it here.
  int WriteError() const { return fWriteError; }

protected:
  void SetHandle(int handle) { fHandle = handle; }
  void Close();

private:
  int fHandle;
  int fWriteError = 0;
};

// The mode a new file gets under the process's umask, read without changing the mask (which other threads
// might see meanwhile); as under the usual 022 when it cannot be read.
mode_t NewFileMode();

// An output file written through a temporary file beside it (same folder, so the rename cannot cross file
// systems). Commit renames it over the target; without a successful commit the temporary file is removed and
// the target stays as it was. A target that is a symbolic link stands for the file it points to, which is
// replaced while the link stays; the output keeps the replaced file's mode. Where the file system allows,
// the temporary file has no name until Commit, so a killed process leaves none behind; a named one that a
// killed save did leave (target name, ".pvxsave-" and six letters or digits) goes with the next successful
// Commit to the same target.
class TAtomicFileWriter {
public:
  explicit TAtomicFileWriter(std::string targetPath);
  ~TAtomicFileWriter();
  TAtomicFileWriter(const TAtomicFileWriter&) = delete;
  TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

  // False when the temporary file could not be made.
  bool IsOpen() const { return fStream.Handle() >= 0; }
  TStream& Stream() { return fStream; }
  // Renames the temporary file over the target; false, leaving the target alone, also when any write into
  // the stream fell short.
  bool Commit();
  // Why the file could not be made, written or committed: the system's error code; 0 when nothing failed.
  int Error() const { return fError != 0 ? fError : fStream.WriteError(); }

  // Whether Commit may wait for the new data to reach the disk when it replaces a file: ext4 writes a file out
  // before a rename over another, guarding programs that never sync. Outputs that are simply made again (a
  // rendered picture) turn it off: the names are then exchanged and the old file unlinked, as a program that
  // removes the old file before writing the new one; the target still never names a half-written file.
  bool GuardReplace = true;

private:
  std::string fTarget;
  std::string fTemporary;
  TFileStream fStream;
  bool fCommitted = false;
  int fError = 0;
};

// Writes bytes as the whole content of the file at path through a TAtomicFileWriter: the file is replaced
// only when all of them were written. Answers 0, or the system's error code of what failed (the file
// keeps its earlier bytes then).
int ReplaceFileContents(const std::string& path, std::string_view bytes);

// Copies the file at source to target through a TAtomicFileWriter: target is made, or replaced, only once the
// whole copy is written, so a copy that fails (a full disk, a folder that may not be written) leaves nothing
// of itself and an earlier target as it was. Answers 0, or the system's error code of what failed.
int CopyFileContents(const std::string& source, const std::string& target);

// True when both paths name the same existing file (same device and inode).
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace pvx
