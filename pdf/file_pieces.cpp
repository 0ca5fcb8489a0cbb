/*
 * Bounds each read by the file's size and can record the bytes it gave, for PiecesUnchanged to
 * compare later.
 */
#include "pdf/file_pieces.h"

namespace quirelle {

bool PieceReader::Get(std::uint64_t offset, std::size_t count, std::vector<unsigned char>& out) {
    // Written as a subtraction because offset + count could wrap around. With a size of 100,
    // offset 90 allows 10 bytes and refuses 11.
    if (offset > m_size || count > m_size - offset)
        return false;
    out.resize(count);
    const std::int64_t got = m_read(offset, out.data(), count);
    if (got < 0)
        m_failed = true;
    if (got != static_cast<std::int64_t>(count))
        return false;
    if (m_pieces)
        m_pieces->push_back({offset, out});
    return true;
}

bool PiecesUnchanged(const std::vector<FilePiece>& pieces, const FileReadAt& read,
                     std::uint64_t offset) {
    std::vector<unsigned char> now;
    for (const FilePiece& piece : pieces) {
        now.resize(piece.bytes.size());
        if (read(offset + piece.offset, now.data(), now.size()) !=
                static_cast<std::int64_t>(now.size()) ||
            now != piece.bytes)
            return false;
    }
    return true;
}

}  // namespace quirelle
