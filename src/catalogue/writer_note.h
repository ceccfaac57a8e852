#pragma once

// Who is writing the catalogue: a long writer (a population run) leaves a note beside the
// catalogue file, "kiv.db-writer", so that a writer that times out waiting for it can say who
// holds the catalogue. The note is held with an advisory lock (flock) for as long as it stands:
// a note whose lock nobody holds is stale (its process was killed) and is never believed.

#include <optional>
#include <string>

namespace kiv::catalogue {

// A note standing for as long as the object lives. The text says who writes, to end a sentence
// "... is writing" (e.g. "a population of drive map D"). When the note cannot be made (no such
// directory, another writer's note stands) nothing is written and nothing fails: the note only
// improves a message.
class WriterNote
{
  public:
    // databaseFile: the catalogue file the note sits beside; empty for none (a catalogue in memory).
    WriterNote(const std::string& databaseFile, const std::string& text);
    // Removes the note and releases its lock.
    ~WriterNote();
    WriterNote(const WriterNote&) = delete;
    WriterNote& operator=(const WriterNote&) = delete;

    // True when this object made the note that stands.
    bool standing() const { return m_fd >= 0; }

  private:
    std::string m_path;
    int m_fd = -1;
};

// The text of the note standing beside databaseFile when its writer is alive (its lock is held);
// nothing for no note, a stale one or an empty one. Never throws.
std::optional<std::string> readWriterNote(const std::string& databaseFile);

} // namespace kiv::catalogue
