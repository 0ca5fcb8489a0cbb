// Reading the pieces of a file that a container's reader looks at (a TIFF
// directory, a JPEG 2000 file's boxes), each checked against the file's
// size, and keeping them so that a later look can tell whether the file,
// or a copy of it, still holds the same bytes. Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quirelle {

// A piece of a file a reader looked at.
struct FilePiece {
    std::uint64_t offset = 0;
    std::vector<unsigned char> bytes;
};

// Reads up to `count` bytes at `offset` into `buffer`: the number read
// (fewer at the end of the file), or -1 on failure.
using FileReadAt =
    std::function<std::int64_t(std::uint64_t offset, void* buffer, std::size_t count)>;

class PieceReader {
public:
    // `pieces`, when given, receives every piece read.
    PieceReader(const FileReadAt& read, std::uint64_t size, std::vector<FilePiece>* pieces)
        : m_read(read), m_size(size), m_pieces(pieces) {}

    // Exactly `count` bytes at `offset`, inside the file; false when they
    // lie past its end or could not be read (failed() tells which).
    bool Get(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& out);

    bool failed() const { return m_failed; }
    std::uint64_t size() const { return m_size; }

private:
    const FileReadAt& m_read;
    std::uint64_t m_size;
    std::vector<FilePiece>* m_pieces;
    bool m_failed = false;
};

// Whether every piece still holds its bytes in the copy `read` gives,
// which has `offset` added to the pieces' offsets (0 for the file itself).
bool PiecesUnchanged(const std::vector<FilePiece>& pieces, const FileReadAt& read,
                     std::uint64_t offset = 0);

}  // namespace quirelle
